#pragma once

// Names on a musician's disk that are not UTF-8 text (a Linux file name may
// hold any bytes but '/' and zero), made, renamed and removed with the
// system's own calls: JUCE's folder search, and so its recursive delete, once
// overran its copy of such a name.

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace vxmtest
{
struct NameNotText
{
    const char* shape;
    std::string bytes;
};

inline const std::vector<NameNotText>& namesNotText()
{
    static const std::vector<NameNotText> names {
        // JUCE decoded it to a zero, sized its copy for the one letter before
        // and copied all the bytes.
        { "an overlong zero", std::string ("a\xc0\x80") + "bcdefghijklmnopqrstuvwxyz" },
        { "Latin-1", "Caf\xe9" },
        { "an overlong letter", "\xc1\x81" "bc" },
        { "a lone FF", "\xff" },
        { "an encoded surrogate", "\xed\xa0\x80" },
    };
    return names;
}

/** folder/name as the system spells it, in a juce::String that holds those very bytes. */
inline juce::String pathWithName (const juce::File& folder, const std::string& name)
{
    const auto path = folder.getFullPathName().toStdString() + "/" + name;
    return juce::String::fromUTF8 (path.data(), (int) path.size());
}

/** folder/name as a juce::File that was never tidied by JUCE's path parsing. */
inline juce::File fileWithName (const juce::File& folder, const std::string& name)
{
    return juce::File::createFileWithoutCheckingPath (pathWithName (folder, name));
}

/** Writes `bytes` to folder/name. */
inline bool makeFileNamed (const juce::File& folder, const std::string& name, const std::string& bytes = {})
{
    auto* file = std::fopen (pathWithName (folder, name).toRawUTF8(), "wb");
    if (file == nullptr)
        return false;
    const auto written = std::fwrite (bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose (file) == 0 && written;
}

inline bool makeFolderNamed (const juce::File& folder, const std::string& name)
{
    return ::mkdir (pathWithName (folder, name).toRawUTF8(), 0755) == 0;
}

/** Moves a file to folder/name: a real sample or preset under such a name. */
inline bool moveToName (const juce::File& file, const juce::File& folder, const std::string& name)
{
    return std::rename (file.getFullPathName().toRawUTF8(), pathWithName (folder, name).toRawUTF8()) == 0;
}

/** Removes a folder and everything below it without JUCE's folder search. */
inline void removeTree (const juce::File& folder)
{
    std::error_code error;
    std::filesystem::remove_all (folder.getFullPathName().toStdString(), error);
}

/** A folder for such names, made empty now and removed with all it holds when this ends. */
struct FolderOfNames
{
    explicit FolderOfNames (const juce::File& where) : folder (where)
    {
        removeTree (folder);
        folder.createDirectory();
    }

    ~FolderOfNames() { removeTree (folder); }

    const juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (FolderOfNames)
};
} // namespace vxmtest

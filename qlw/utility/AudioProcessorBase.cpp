#include "qlw/utility/AudioProcessorBase.h"

#include "qlw/utility/QlwShared.h"
#include "qlw/utility/XmlDocumentGuard.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qlw::Legacy
{
AudioProcessorBase::AudioProcessorBase()
    // The bus name is what hosts have always shown for this instrument's output.
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    refreshUserPresets();
}

juce::File AudioProcessorBase::getUserPresetsFolder() const
{
    auto folder = qlw::Utils::getProductDataFolder().getChildFile ("User presets");
    if (! folder.isDirectory())
        folder.createDirectory();
    return folder;
}

bool AudioProcessorBase::FolderStamp::operator== (const FolderStamp& other) const
{
    return device == other.device && inode == other.inode && modifiedNs == other.modifiedNs
           && changedNs == other.changedNs && path == other.path;
}

namespace
{
juce::int64 nanosecondsOf (const timespec& time)
{
    return (juce::int64) time.tv_sec * 1000000000 + time.tv_nsec;
}

/** A file name as a folder gives it, its bytes held elsewhere, and whether
    they are well-formed UTF-8, which JUCE decodes as Unicode does. */
struct PresetFileName
{
    PresetFileName (std::string_view name) : bytes (name)
    {
        for (size_t i = 0; i < bytes.size() && wellFormed;)
        {
            const auto length = (juce::uint8) bytes[i] < 0x80 ? 1 : XmlDocumentGuard::wellFormedUtf8Length (bytes.data() + i, bytes.size() - i);
            wellFormed = length > 0;
            i += (size_t) length;
        }
    }

    /** juce::File order: paths of one folder differ only in their names, which
        JUCE compares character by character as it decodes them. For
        well-formed names that is the order of their bytes. */
    bool operator< (const PresetFileName& other) const
    {
        if (wellFormed && other.wellFormed)
            return bytes < other.bytes;
        return juce::CharPointer_UTF8 (bytes.data()).compare (juce::CharPointer_UTF8 (other.bytes.data())) < 0;
    }

    /** The name without its extension, as juce::File gives it: up to the last
        dot, unless that dot starts the name. The bytes are copied as they are:
        JUCE's own copy of a name decodes it to size the copy, and a name whose
        bytes decode short of their length would overrun it. */
    juce::String withoutExtension() const
    {
        const auto firstBytes = [this] (size_t count)
        {
            return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + count));
        };

        // Every listed name ends in ".xml", four bytes of ASCII.
        if (wellFormed)
            return firstBytes (bytes.size() > 4 ? bytes.size() - 4 : bytes.size());

        const auto name = firstBytes (bytes.size());
        const auto dot = name.lastIndexOfChar ('.');
        return dot > 0 ? name.substring (0, dot) : name;
    }

    std::string_view bytes; // followed by a zero, as JUCE's decoding needs
    bool wellFormed = true;
};

/** The names of the "*.xml" entries directly in a folder (the extension in
    any case, as the folder's wildcard matched it) that are not folders, in
    juce::File order of their paths. Only the folder itself is read: its
    entries give names and kinds, and only a link, whose kind the entry does
    not give, is looked up. */
juce::StringArray readPresetNames (const juce::File& folder)
{
    auto* dir = opendir (folder.getFullPathName().toRawUTF8());
    if (dir == nullptr)
        return {};

    // The names one after another, each with its zero, in one block.
    std::string block;
    std::vector<std::pair<size_t, size_t>> places;
    while (const auto* entry = readdir (dir))
    {
        const auto length = std::strlen (entry->d_name);
        if (length < 4 || strcasecmp (entry->d_name + length - 4, ".xml") != 0 || entry->d_type == DT_DIR)
            continue;

        struct stat target {};
        if ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
            && fstatat (dirfd (dir), entry->d_name, &target, 0) == 0 && S_ISDIR (target.st_mode))
            continue;

        places.emplace_back (block.size(), length);
        block.append (entry->d_name, length + 1);
    }
    closedir (dir);

    std::vector<PresetFileName> fileNames;
    fileNames.reserve (places.size());
    for (const auto& [start, length] : places)
        fileNames.emplace_back (std::string_view (block.data() + start, length));

    std::sort (fileNames.begin(), fileNames.end());

    juce::StringArray names;
    names.ensureStorageAllocated ((int) fileNames.size());
    for (const auto& fileName : fileNames)
        names.add (fileName.withoutExtension());
    return names;
}
} // namespace

void AudioProcessorBase::refreshUserPresets()
{
    const auto folder = getUserPresetsFolder();

    std::optional<FolderStamp> stamp;
    timespec now {};
    clock_gettime (CLOCK_REALTIME, &now);
    if (struct stat info {}; stat (folder.getFullPathName().toRawUTF8(), &info) == 0)
        stamp = FolderStamp { folder.getFullPathName(), (juce::uint64) info.st_dev, (juce::uint64) info.st_ino,
                              nanosecondsOf (info.st_mtim), nanosecondsOf (info.st_ctim) };

    if (stamp.has_value() && listedFolder == stamp)
        return;

    userPresetNames = readPresetNames (folder);

    // A file system's clock moves in ticks (two seconds on some): a change in
    // the tick the folder last changed in could leave its stamp as it is, so
    // a folder changed that recently is read again next time.
    constexpr juce::int64 settledNs = 3000000000;
    listedFolder.reset();
    if (stamp.has_value() && stamp->changedNs < nanosecondsOf (now) - settledNs)
        listedFolder = stamp;
}

juce::String AudioProcessorBase::getUserPresetName (int index) const
{
    return userPresetNames[index];
}

juce::File AudioProcessorBase::getUserPresetFile (int index) const
{
    if (! juce::isPositiveAndBelow (index, userPresetNames.size()))
        return {};

    return getUserPresetsFolder().getChildFile (userPresetNames[index] + ".xml");
}
} // namespace qlw::Legacy

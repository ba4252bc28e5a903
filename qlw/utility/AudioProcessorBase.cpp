#include "qlw/utility/AudioProcessorBase.h"

#include "qlw/utility/QlwShared.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstring>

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

    juce::StringArray fileNames;
    while (const auto* entry = readdir (dir))
    {
        const auto length = std::strlen (entry->d_name);
        if (length < 4 || strcasecmp (entry->d_name + length - 4, ".xml") != 0 || entry->d_type == DT_DIR)
            continue;

        struct stat target {};
        if ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
            && fstatat (dirfd (dir), entry->d_name, &target, 0) == 0 && S_ISDIR (target.st_mode))
            continue;

        fileNames.add (juce::String (juce::CharPointer_UTF8 (entry->d_name)));
    }
    closedir (dir);

    // One folder's paths differ only in their file names, extension included.
    std::sort (fileNames.begin(), fileNames.end());

    // As juce::File drops an extension: from the last dot, unless it starts the name.
    for (auto& name : fileNames)
        if (const auto dot = name.lastIndexOfChar ('.'); dot > 0)
            name = name.substring (0, dot);
    return fileNames;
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

juce::String AudioProcessorBase::loadUserPresetText (int index) const
{
    if (! juce::isPositiveAndBelow (index, userPresetNames.size()))
        return {};

    return getUserPresetsFolder().getChildFile (userPresetNames[index] + ".xml").loadFileAsString();
}
} // namespace qlw::Legacy

#include "qlw/utility/AudioProcessorBase.h"

#include "qlw/utility/FolderListing.h"
#include "qlw/utility/QlwShared.h"

#include <sys/stat.h>
#include <time.h>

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

    // Any entry but a folder, as JUCE's search for files gives them: a link
    // that leads nowhere or a pipe is listed, and its loading says why it fails.
    userPresetNames.clearQuick();
    userPresetFileNames.clearQuick();
    for (const auto& entry : FolderListing::read (folder, "*.xml"))
    {
        if (entry.kind == FolderListing::Kind::folder)
            continue;

        // As juce::File drops an extension: from the last dot, unless it starts the name.
        const auto dot = entry.name.lastIndexOfChar ('.');
        userPresetNames.add (dot > 0 ? entry.name.substring (0, dot) : entry.name);
        userPresetFileNames.add (entry.name);
    }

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

    return getUserPresetsFolder().getChildFile (userPresetFileNames[index]);
}
} // namespace qlw::Legacy

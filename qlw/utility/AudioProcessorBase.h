#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace qlw::Legacy
{
/** The maker's processor base: one stereo output, the loaded preset's name and
    category, the dirty flag and the list of the user's preset files. */
class AudioProcessorBase : public juce::AudioProcessor
{
public:
    AudioProcessorBase();

    /** The product's user presets folder, created when it is missing. */
    juce::File getUserPresetsFolder() const;

    /** Re-reads the names of the "*.xml" files (the extension in any case)
        directly inside the user presets folder, unless the folder is as it was
        when they were last read. Names that are not UTF-8 text are left out. */
    void refreshUserPresets();
    const juce::StringArray& getUserPresetNames() const noexcept { return userPresetNames; }
    int getNumUserPresets() const noexcept { return userPresetNames.size(); }

    /** The name at `index` of the list last read; empty for an index outside it. */
    juce::String getUserPresetName (int index) const;

    /** The file of the user preset at `index`, by the name it was listed
        under, which may have gone since the list was read; a file of no name
        for an index outside the list. */
    juce::File getUserPresetFile (int index) const;

    bool isStateDirty() const noexcept { return stateDirty; }
    void setStateDirty (bool dirty) noexcept { stateDirty = dirty; }

    /** The longest preset or category name kept, in characters: far longer
        than the bar shows or a file name can be. The host state carries both,
        and a longer name would make a state its own reader refuses. */
    static constexpr int longestName = 255;

    const juce::String& getPresetName() const noexcept { return presetName; }
    /** A name longer than longestName is cut to it. */
    void setPresetName (const juce::String& name) { presetName = name.substring (0, longestName); }
    const juce::String& getPresetCategory() const noexcept { return presetCategory; }
    /** A category longer than longestName is cut to it. */
    void setPresetCategory (const juce::String& category) { presetCategory = category.substring (0, longestName); }

    int getCurrentUserPreset() const noexcept { return currentUserPreset.load(); }
    void setCurrentUserPreset (int index) noexcept { currentUserPreset.store (index); }

protected:
    juce::String presetName { "Init" };
    juce::String presetCategory { "Default" };
    bool stateDirty = false;
    juce::StringArray userPresetNames;
    juce::StringArray userPresetFileNames; // as listed, extension and all
    std::atomic<int> currentUserPreset { 0 };

private:
    /** What the system says of a folder that moves whenever an entry is
        added, removed or renamed in it. */
    struct FolderStamp
    {
        juce::String path;
        juce::uint64 device = 0, inode = 0;
        juce::int64 modifiedNs = 0, changedNs = 0;

        bool operator== (const FolderStamp&) const;
    };

    // The user presets folder as it was when userPresetNames was read; none
    // while a change to it could still go unseen.
    std::optional<FolderStamp> listedFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorBase)
};
} // namespace qlw::Legacy

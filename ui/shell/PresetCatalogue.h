#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vxm
{

/** The factory presets of the content folder, as an editor found them when it
    opened: one category per folder of "Presets", one preset per "*.xml" file,
    each in juce::File order (full paths, case-sensitive). Only regular files and
    folders that stay inside the content folder count, so a link cannot make the
    bar read a file from elsewhere. Nothing is read from a preset until it is
    asked for. Message thread. */
class PresetCatalogue
{
public:
    /** Forgets what an earlier scan found and scans contentFolder/"Presets".
        A missing folder gives an empty catalogue. */
    void scanFactoryPresets (const juce::File& contentFolder);

    int getFactoryPresetCount() const noexcept { return factoryPresetCount; }
    juce::StringArray getFactoryCategories() const;
    /** The names of a category's presets; empty for a category that does not exist. */
    juce::StringArray getFactoryPresetNames (int category) const;

    /** The file of a factory preset, which the processor reads as it reads
        any preset file; a file of no name for a pair that names no preset. */
    juce::File getFactoryPresetFile (int category, int index) const;

    /** The document of the init preset: five empty lists and no modulation. */
    static juce::String getInitPresetText();

private:
    int factoryPresetCount = 0;
    std::vector<juce::String> factoryCategories;
    std::vector<std::vector<juce::String>> factoryPresetNames;
    std::vector<std::vector<juce::File>> factoryPresetFiles;
};

} // namespace vxm

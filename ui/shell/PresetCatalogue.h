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

    /** The preset file's document with every "{{sample_folder}}" in its values
        replaced by the factory samples folder. The replacement happens in the
        parsed document, so a content folder whose path holds characters that
        mean something in XML still gives a valid document. A file that cannot
        be read gives the empty text, one that does not parse its text unchanged;
        the preset loader refuses both. */
    juce::String getFactoryPresetText (int category, int index) const;

    /** The document of the init preset: five empty lists and no modulation. */
    static juce::String getInitPresetText();

private:
    juce::File contentFolder;
    int factoryPresetCount = 0;
    std::vector<juce::String> factoryCategories;
    std::vector<std::vector<juce::String>> factoryPresetNames;
    std::vector<std::vector<juce::File>> factoryPresetFiles;
};

} // namespace vxm

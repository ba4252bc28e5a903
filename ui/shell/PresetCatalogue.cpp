/*
 * Builds an in-memory catalogue of preset files in two levels, folder and file, and answers
 * lookups from it without scanning again. A scan resolves the links of each candidate, keeps what
 * still lies under the content folder, and fills three parallel lists that share the category
 * index. The names and files of a category also share the preset index, so a position in the list
 * of names leads straight to its file.
 */
#include "ui/shell/PresetCatalogue.h"

#include "qlw/utility/FolderListing.h"

#include <filesystem>

namespace vxm
{
namespace
{
/** Where a path really leads, links resolved; empty when it leads nowhere. */
std::filesystem::path realPath (const juce::File& file)
{
    // The error_code overload reports a missing file or a loop of links through the code instead
    // of throwing.
    std::error_code error;
    auto path = std::filesystem::canonical (file.getFullPathName().toStdString(), error);
    return error ? std::filesystem::path() : path;
}

bool liesInside (const std::filesystem::path& path, const std::filesystem::path& folder)
{
    if (path.empty() || folder.empty())
        return false;

    // Compares whole path elements, not text: seen from /content, /content/Presets gives "Presets"
    // and passes, while /content2 gives "../content2" and is refused. The folder itself gives "."
    // and counts as inside.
    const auto relative = path.lexically_relative (folder);
    return ! relative.empty() && *relative.begin() != "..";
}

/** The children of a folder of one kind (a folder or a regular file, links
    followed) that stay inside the content folder, in juce::File order. Names
    that are not UTF-8 text are left out. */
juce::Array<juce::File> childrenInside (const juce::File& folder, qlw::FolderListing::Kind kind, const char* wildcard,
                                        const std::filesystem::path& contentRoot)
{
    juce::Array<juce::File> found;
    for (const auto& entry : qlw::FolderListing::read (folder, wildcard))
        if (entry.kind == kind && liesInside (realPath (entry.fileIn (folder)), contentRoot))
            found.add (entry.fileIn (folder));

    return found;
}
} // namespace

void PresetCatalogue::scanFactoryPresets (const juce::File& contentFolder)
{
    factoryPresetCount = 0;
    factoryCategories.clear();
    factoryPresetNames.clear();
    factoryPresetFiles.clear();

    const auto contentRoot = realPath (contentFolder);
    const auto presetsFolder = contentFolder.getChildFile ("Presets");
    // Presets may itself be a link, so it is tested like its children. A missing folder resolves
    // to an empty path and also ends here, with the lists already cleared.
    if (! liesInside (realPath (presetsFolder), contentRoot))
        return;

    for (const auto& category : childrenInside (presetsFolder, qlw::FolderListing::Kind::folder, "*", contentRoot))
    {
        std::vector<juce::String> names;
        std::vector<juce::File> files;
        for (const auto& file : childrenInside (category, qlw::FolderListing::Kind::regularFile, "*.xml", contentRoot))
        {
            names.push_back (file.getFileNameWithoutExtension());
            files.push_back (file);
            ++factoryPresetCount;
        }

        // A category without presets is added too, and the three lists grow together, so one index
        // fits them all.
        factoryCategories.push_back (category.getFileName());
        factoryPresetNames.push_back (std::move (names));
        factoryPresetFiles.push_back (std::move (files));
    }
}

juce::StringArray PresetCatalogue::getFactoryCategories() const
{
    juce::StringArray categories;
    for (const auto& name : factoryCategories)
        categories.add (name);
    return categories;
}

juce::StringArray PresetCatalogue::getFactoryPresetNames (int category) const
{
    juce::StringArray names;
    if (juce::isPositiveAndBelow (category, (int) factoryPresetNames.size()))
        for (const auto& name : factoryPresetNames[(size_t) category])
            names.add (name);
    return names;
}

juce::File PresetCatalogue::getFactoryPresetFile (int category, int index) const
{
    // The category must be tested first, because the second test already indexes with it. Negative
    // values fail as well.
    if (! juce::isPositiveAndBelow (category, (int) factoryPresetFiles.size())
        || ! juce::isPositiveAndBelow (index, (int) factoryPresetFiles[(size_t) category].size()))
        return {};

    return factoryPresetFiles[(size_t) category][(size_t) index];
}

juce::String PresetCatalogue::getInitPresetText()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><vexmore><SampleList follow_rule="0"/><Modulation/>)"
           R"(<PitchList follow_rule="0"/><FilterList follow_rule="0"/><EffectList follow_rule="0"/>)"
           R"(<AmplitudeList follow_rule="0"/></vexmore>)";
}

} // namespace vxm

/*
 * Reads a folder with opendir and readdir into pairs of name and kind, sorts them while the names
 * are still raw bytes, then makes JUCE strings of them. kindOf looks links up relative to the open
 * folder, so it has to run before closedir.
 */
#include "qlw/utility/FolderListing.h"

#include "qlw/utility/Utf8Text.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace qlw
{
namespace
{
FolderListing::Kind kindOf (DIR* dir, const dirent& entry)
{
    switch (entry.d_type)
    {
        case DT_DIR: return FolderListing::Kind::folder;
        case DT_REG: return FolderListing::Kind::regularFile;
        case DT_LNK:
        case DT_UNKNOWN: break;
        default: return FolderListing::Kind::other;
    }

    struct stat target {};
    // Flag 0 follows links: a link to a folder counts as a folder, and a dangling one fails here.
    if (fstatat (dirfd (dir), entry.d_name, &target, 0) != 0)
        return FolderListing::Kind::other;

    return S_ISDIR (target.st_mode) ? FolderListing::Kind::folder
           : S_ISREG (target.st_mode) ? FolderListing::Kind::regularFile
                                      : FolderListing::Kind::other;
}

// Catches "." and ".." as well as longer runs such as "...".
bool isOnlyDots (const char* name)
{
    return name[std::strspn (name, ".")] == 0;
}
} // namespace

std::vector<FolderListing::Entry> FolderListing::read (const juce::File& folder, const char* wildcard)
{
    auto* dir = opendir (folder.getFullPathName().toRawUTF8());
    if (dir == nullptr)
        return {};

    std::vector<std::pair<std::string, Kind>> found;
    while (const auto* entry = readdir (dir))
    {
        const auto* name = entry->d_name;
        const auto length = std::strlen (name);
        // The UTF-8 check must stay ahead of the fromUTF8 call below, which decodes the name.
        if (isOnlyDots (name) || fnmatch (wildcard, name, FNM_CASEFOLD) != 0 || ! Utf8Text::isWellFormed (name, length))
            continue;

        found.emplace_back (std::string (name, length), kindOf (dir, *entry));
    }
    closedir (dir);

    std::sort (found.begin(), found.end());

    std::vector<Entry> entries;
    entries.reserve (found.size());
    for (const auto& [name, kind] : found)
        entries.push_back ({ juce::String::fromUTF8 (name.data(), (int) name.size()), kind });
    return entries;
}
} // namespace qlw

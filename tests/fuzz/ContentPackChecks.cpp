/*
 * Sets up a small installed content folder, puts the fuzzer's bytes beside it as an archive, runs
 * the unpacker and compares what is on disk before and after. The tree under the temporary folder
 * is wiped and rebuilt at the start of a check, so one input cannot see what another left. An
 * empty string means the properties held; otherwise the first broken one comes back as text, which
 * the fuzz entry point passes to report.
 */
#include "tests/fuzz/ContentPackChecks.h"
#include "tests/fuzz/FuzzTarget.h"

#include "ui/content/ContentUnpacker.h"

#include <unistd.h>

#include <map>

namespace vxmfuzz
{
namespace
{
std::map<juce::String, juce::MemoryBlock> contentsOf (const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> contents;

    // The walk is recursive and takes hidden files too, so the version file, whose name starts
    // with a dot, is compared with the rest.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        juce::MemoryBlock bytes;

        // A folder has no bytes of its own, so it gets a marker; an empty folder added or removed
        // then shows in the comparison.
        if (entry.getFile().existsAsFile())
            entry.getFile().loadFileAsData (bytes);
        else
            bytes.append ("<folder>", 8);

        contents[entry.getFile().getRelativePathFrom (folder)] = bytes;
    }

    return contents;
}
} // namespace

// The process id keeps fuzzers running side by side out of each other's tree. The content and
// archive paths are built from root, so root must stay declared before them.
ContentPackRig::ContentPackRig()
    : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getChildFile ("vexmore-pack-fuzz-" + juce::String ((int) ::getpid())))
{
}

ContentPackRig::~ContentPackRig() { root.deleteRecursively(); }

juce::String ContentPackRig::checkPack (const void* data, size_t size)
{
    root.deleteRecursively();
    // Creating this folder also makes root and content, which the files written below need.
    content.getChildFile ("Samples").createDirectory();
    content.getChildFile (".contentVersion").replaceWithText ("7\n");
    content.getChildFile ("Samples/Silence.wav").replaceWithText ("old silence");
    content.getChildFile ("Presets/User").createDirectory();
    content.getChildFile ("Presets/User/Mine.xml").replaceWithText ("the user's preset");
    archive.replaceWithData (data, size);

    // Must be taken before unpacking; the archive lies beside the content folder and so is not
    // part of it.
    const auto before = contentsOf (content);

    // Small, so a bomb costs the fuzzer little.
    vxm::ContentUnpacker::Options options;
    options.sizeCap = 1 << 20;
    const auto result = vxm::ContentUnpacker::unpack (archive, content, options);

    if (result.failed() && contentsOf (content) != before)
        return "a refused pack (" + result.getErrorMessage() + ") changed the content folder";

    // (JUCE writes no file at all for an empty archive.)
    for (const auto& file : root.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        if (file != content && file != archive)
            return "something was left beside the content folder: " + file.getFileName();

    if (result.wasOk() && ! content.getChildFile (".contentVersion").existsAsFile())
        return "an installed pack has no version file";

    if (result.wasOk())
    {
        juce::ZipFile zip (archive);

        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            // Read as the unpacker reads names: either slash, empty parts skipped.
            const auto name = zip.getEntry (i)->filename.replaceCharacter ('\\', '/');
            // For example "Kits\\a//b.wav" becomes "Kits/a//b.wav", then the parts Kits, a and
            // b.wav, looked for as "Kits/a/b.wav".
            auto parts = juce::StringArray::fromTokens (name, "/", {});
            parts.removeEmptyStrings();

            // A name ending in a slash stands for a folder, and one made of slashes alone has no
            // parts, so neither is owed a file.
            if (! name.endsWithChar ('/') && ! parts.isEmpty()
                && ! content.getChildFile (parts.joinIntoString ("/")).existsAsFile())
                return "an installed pack lost its entry " + name;
        }
    }

    return {};
}

void fuzzContentPack (const uint8_t* data, size_t size)
{
    static auto* rig = new ContentPackRig();
    report (rig->checkPack (data, size));
}

} // namespace vxmfuzz

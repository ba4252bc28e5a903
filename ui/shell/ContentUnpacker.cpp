/*
 * Installs a zip archive into the content folder in three passes that share one plan. planEntries
 * checks the entries before anything is written, writeEntry unpacks them into a staging folder,
 * and Commit moves the staged files into place, undoing its moves if one fails. A planned relative
 * path names the same file in the staging, content and backup folders. shouldStop is asked only
 * while files are being unpacked, so a commit that has begun is not interrupted by it.
 */
#include "ui/shell/ContentUnpacker.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace vxm
{
namespace
{
const juce::String noContent ("The archive holds no factory content.");
const juce::String damaged ("The archive is damaged.");
const juce::String unwritable ("Could not write to the content folder.");
const juce::String cancelled ("The installation was cancelled.");

// An entry's path as its parts below the content folder; nothing when the
// entry names a place outside it. "~" counts as absolute: JUCE reads it as home.
std::optional<juce::StringArray> partsBelowFolder (const juce::String& entryName)
{
    // Backslashes become separators first, so "Kits\..\..\x" is caught by the ".." test below just
    // as its slashed form is.
    const auto path = entryName.replaceCharacter ('\\', '/');

    if (path.startsWithChar ('/') || path.startsWithChar ('~')
        || (path.length() >= 2 && juce::CharacterFunctions::isLetter (path[0]) && path[1] == ':'))
        return std::nullopt;

    juce::StringArray parts;

    // Empty and "." parts drop out: "./Kits//Kick.wav" becomes "Kits", "Kick.wav". A ".." is
    // refused even where it would stay inside the folder, as in "Kits/../x".
    for (const auto& part : juce::StringArray::fromTokens (path, "/", {}))
    {
        if (part == "..")
            return std::nullopt;

        if (part.isNotEmpty() && part != ".")
            parts.add (part);
    }

    return parts;
}

// Joined by hand: File::getChildFile gives "~" and ".." meanings of its own.
juce::File below (const juce::File& folder, const juce::String& relativePath)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + relativePath);
}

// One archive entry that has passed the checks, with its path already cleaned.
struct PlannedEntry
{
    // Position in the zip, which can differ from the position in the plan because some entries are
    // skipped.
    int index = 0;
    juce::String relativePath;
    bool isFolder = false;
    // The announced unpacked size; writeEntry holds the file to exactly this many bytes.
    juce::int64 size = 0;
};

// Fills the plan without touching the disk. On failure the plan may hold the entries accepted so
// far, so the caller must drop it.
juce::Result planEntries (const juce::ZipFile& zip, juce::int64 sizeCap, std::vector<PlannedEntry>& plan)
{
    const auto count = zip.getNumEntries();

    if (count <= 0)
        return juce::Result::fail (noContent);

    juce::int64 total = 0;
    bool hasVersion = false;

    for (int i = 0; i < count; ++i)
    {
        const auto* entry = zip.getEntry (i);

        if (entry == nullptr)
            return juce::Result::fail (damaged);

        if (entry->isSymbolicLink)
            return juce::Result::fail ("The archive holds a symbolic link.");

        const auto parts = partsBelowFolder (entry->filename);

        if (! parts.has_value())
            return juce::Result::fail ("The archive holds a path outside the content folder.");

        // An entry such as "./" names the content folder itself, so there is nothing to create.
        if (parts->isEmpty())
            continue;

        // Checked at every entry: with a cap of 100, sizes 60 and 50 fail at the second. A
        // negative size is refused because it would lower the total and make room for later
        // entries.
        total += entry->uncompressedSize;

        if (entry->uncompressedSize < 0 || total > sizeCap)
            return juce::Result::fail ("The archive unpacks to more than the size limit.");

        const auto isFolder = entry->filename.endsWithChar ('/') || entry->filename.endsWithChar ('\\');
        const auto relativePath = parts->joinIntoString (juce::File::getSeparatorString());

        // The whole path is compared, so a version file inside a subfolder does not count.
        if (! isFolder && relativePath == ContentUnpacker::versionFileName)
            hasVersion = true;

        plan.push_back ({ i, relativePath, isFolder, entry->uncompressedSize });
    }

    if (! hasVersion)
        return juce::Result::fail ("The archive has no .contentVersion file.");

    return juce::Result::ok();
}

// Writes one entry below the staging folder, so a failure here leaves the installed files as they
// were.
juce::Result writeEntry (juce::ZipFile& zip, const PlannedEntry& planned, const juce::File& target,
                         const ContentUnpacker::Options& options)
{
    if (planned.isFolder)
        return target.createDirectory().wasOk() ? juce::Result::ok() : juce::Result::fail (damaged);

    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (planned.index));

    if (in == nullptr)
        return juce::Result::fail (damaged);

    // A later entry of the same path replaces an earlier one; a folder in the
    // way means the archive contradicts itself.
    if (target.isDirectory() || ! target.deleteFile() || target.getParentDirectory().createDirectory().failed())
        return juce::Result::fail (damaged);

    juce::FileOutputStream out (target);

    if (out.failedToOpen())
        return juce::Result::fail (unwritable);

    juce::HeapBlock<char> buffer (65536);
    juce::int64 written = 0;

    for (;;)
    {
        // Asked before each block of 65536 bytes, so a cancellation takes effect within a large
        // file too.
        if (options.shouldStop != nullptr && options.shouldStop())
            return juce::Result::fail (cancelled);

        const auto count = in->read (buffer.get(), 65536);

        // The end of the data and a read error both leave the loop; the size comparison at the end
        // turns a short file into a failure.
        if (count <= 0)
            break;

        written += count;

        // Never more than the entry announced: the size cap was checked on those figures.
        if (written > planned.size)
            return juce::Result::fail (damaged);

        if (! out.write (buffer.get(), (size_t) count))
            return juce::Result::fail (unwritable);
    }

    // The stream buffers its output, so a full disk may show only once the rest is flushed.
    out.flush();

    if (out.getStatus().failed())
        return juce::Result::fail (unwritable);

    return written == planned.size ? juce::Result::ok() : juce::Result::fail (damaged);
}

// Moves the staged files into the content folder. Replaced files wait in a
// backup folder until every move has worked; on a failure everything is put back.
class Commit
{
public:
    // Only picks a free name; the backup folder is made when the first existing file has to move
    // aside.
    Commit (const juce::File& staging, const juce::File& content)
        : stagingFolder (staging), contentFolder (content),
          backupFolder (content.getNonexistentChildFile (".vexmore-replaced", {}, false))
    {
    }

    // After a successful run this discards the files that were replaced.
    ~Commit() { backupFolder.deleteRecursively(); }

    juce::Result run (const std::vector<PlannedEntry>& plan)
    {
        for (const auto& entry : plan)
        {
            const auto result = entry.isFolder ? makeFolders (below (contentFolder, entry.relativePath))
                                               : moveIntoPlace (entry.relativePath);

            if (result.failed())
            {
                rollBack();
                return result;
            }
        }

        return juce::Result::ok();
    }

private:
    juce::Result makeFolders (const juce::File& folder)
    {
        juce::Array<juce::File> missing;

        // Walks up to the nearest existing folder and inserts at the front, so parents are made
        // before children: with only "A" present, "A/B/C" gives "A/B", then "A/B/C". A dangling
        // link also ends the walk, since exists() is false for it.
        for (auto f = folder; f.isAChildOf (contentFolder) && ! f.exists() && ! f.isSymbolicLink(); f = f.getParentDirectory())
            missing.insert (0, f);

        for (const auto& f : missing)
        {
            if (f.createDirectory().failed())
                return juce::Result::fail (unwritable);

            // Recorded one by one, so a rollback after a partial failure knows which folders were
            // new.
            createdFolders.add (f);
        }

        // Also fails when a file stands where the folder should be.
        return folder.isDirectory() ? juce::Result::ok() : juce::Result::fail (unwritable);
    }

    juce::Result moveIntoPlace (const juce::String& relativePath)
    {
        const auto staged = below (stagingFolder, relativePath);
        const auto target = below (contentFolder, relativePath);

        if (! staged.existsAsFile())
            return juce::Result::ok(); // a duplicate entry already moved

        if (makeFolders (target.getParentDirectory()).failed() || target.isDirectory())
            return juce::Result::fail (unwritable);

        // The link test catches a dangling link, which exists() misses but which still occupies
        // the name.
        if (target.exists() || target.isSymbolicLink())
        {
            const auto backup = below (backupFolder, relativePath);

            if (backup.getParentDirectory().createDirectory().failed() || ! target.moveFileTo (backup))
                return juce::Result::fail (unwritable);

            // Recorded before the staged file moves in, so if that move fails the rollback still
            // puts the original back.
            replaced.push_back ({ target, backup });
        }

        if (! staged.moveFileTo (target))
            return juce::Result::fail (unwritable);

        placed.add (target);
        return juce::Result::ok();
    }

    // The order matters: new files go first to free their names, then the originals return, then
    // the new folders are removed, last made first, so children go before their parents.
    void rollBack()
    {
        for (const auto& file : placed)
            file.deleteFile();

        for (const auto& [original, backup] : replaced)
            backup.moveFileTo (original);

        for (int i = createdFolders.size(); --i >= 0;)
            createdFolders.getReference (i).deleteFile(); // only succeeds while empty
    }

    struct Replaced
    {
        juce::File original, backup;
    };

    const juce::File stagingFolder, contentFolder, backupFolder;
    juce::Array<juce::File> placed, createdFolders;
    std::vector<Replaced> replaced;
};
} // namespace

juce::Result ContentUnpacker::unpack (const juce::File& archive, const juce::File& contentFolder, const Options& options)
{
    juce::ZipFile zip (archive);
    std::vector<PlannedEntry> plan;

    if (auto planned = planEntries (zip, options.sizeCap, plan); planned.failed())
        return planned;

    // Noted before the folder is created, so the clean-up removes only a folder this call made.
    const auto contentFolderWasThere = contentFolder.isDirectory();

    if (contentFolder.createDirectory().failed())
        return juce::Result::fail (unwritable);

    // Inside the content folder, so moving a staged file into place is a rename.
    const auto staging = contentFolder.getNonexistentChildFile (".vexmore-unpacking", {}, false);
    // Runs on every return from here on. Staging must go first, or a new content folder would not
    // be empty and could not be removed.
    const juce::ScopeGuard cleanUp { [&]
    {
        staging.deleteRecursively();

        if (! contentFolderWasThere)
            contentFolder.deleteFile(); // only while nothing was put in it
    } };

    if (staging.createDirectory().failed())
        return juce::Result::fail (unwritable);

    const auto count = (int) plan.size();

    for (int i = 0; i < count; ++i)
    {
        // Called before the entry is written, with indices from 0 to count - 1, so index / count
        // stays below 1.
        if (options.onEntry != nullptr)
            options.onEntry (i, count);

        if (auto written = writeEntry (zip, plan[(size_t) i], below (staging, plan[(size_t) i].relativePath), options);
            written.failed())
            return written;
    }

    // The version file goes last, so a pack that is half in place never claims the new version.
    std::stable_partition (plan.begin(), plan.end(),
                           [] (const PlannedEntry& e) { return e.relativePath != versionFileName; });

    // The temporary Commit is destroyed at the end of this statement, so its backup folder is
    // deleted before cleanUp runs.
    return Commit (staging, contentFolder).run (plan);
}
} // namespace vxm

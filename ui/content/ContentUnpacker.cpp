#include "ui/content/ContentUnpacker.h"

#include "ui/content/ZipDirectory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vxm
{
namespace
{
constexpr auto damaged = ZipDirectory::damaged;
const juce::String unwritable ("Could not write to the content folder.");
const juce::String cancelled ("The installation was cancelled.");

// The working folders of this and earlier versions; no pack may bring its own.
const juce::StringArray reservedPrefixes { ".vexmore-unpacking", ".vexmore-replaced" };

// The longest file name a Linux file system takes, in bytes, and far more
// than any pack's own paths need; a deeper path would make every folder walk
// below it (JUCE's isAChildOf recurses per level) as deep.
constexpr size_t longestPart = 255;
constexpr size_t longestPath = 1024;
constexpr int deepestPath = 32;

// Splits an entry's path into its parts below the content folder, refusing a
// name that leaves the folder, that JUCE or the file system would read in a
// way of their own, or that names the unpacker's working folders.
juce::Result checkName (const ZipDirectory::Entry& entry, juce::StringArray& parts)
{
    const auto path = entry.name.replaceCharacter ('\\', '/');

    // "~" counts as absolute: JUCE reads it as home.
    if (path.startsWithChar ('/') || path.startsWithChar ('~')
        || (path.length() >= 2 && juce::CharacterFunctions::isLetter (path[0]) && path[1] == ':'))
        return juce::Result::fail ("The archive holds a path outside the content folder.");

    for (const auto& part : juce::StringArray::fromTokens (path, "/", {}))
    {
        if (part.isEmpty())
            continue;

        if (part == "..")
            return juce::Result::fail ("The archive holds a path outside the content folder.");

        // Directory walks pass over names such as "..." as if they were "." or "..".
        if (part.containsOnly ("."))
            return juce::Result::fail ("The archive holds a name made only of dots.");

        if (part.getNumBytesAsUTF8() > longestPart)
            return juce::Result::fail ("The archive holds a name that is too long.");

        for (const auto& prefix : reservedPrefixes)
            if (part.startsWith (prefix))
                return juce::Result::fail ("The archive holds a name reserved for unpacking.");

        parts.add (part);
    }

    if (parts.size() > deepestPath || (size_t) parts.joinIntoString ("/").getNumBytesAsUTF8() > longestPath)
        return juce::Result::fail ("The archive holds a path that is too long.");

    return juce::Result::ok();
}

// Joined by hand: File::getChildFile gives "~" and ".." meanings of its own.
juce::File below (const juce::File& folder, const juce::String& relativePath)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + relativePath);
}

// A folder beside the content folder, with a name nobody can guess and mode
// 0700: outside every path an archive entry can name, on the same file
// system, so files move in and out of it by renaming.
juce::File makeWorkingFolder (const juce::File& contentFolder, const char* prefix)
{
    const auto real = std::unique_ptr<char, decltype (&std::free)> (
        ::realpath (contentFolder.getFullPathName().toRawUTF8(), nullptr), &std::free);

    if (real == nullptr)
        return {};

    auto pattern = juce::File (juce::String::fromUTF8 (real.get())).getParentDirectory()
                       .getChildFile (juce::String (prefix) + "XXXXXX").getFullPathName().toStdString();

    if (::mkdtemp (pattern.data()) == nullptr)
        return {};

    return juce::File (juce::String (pattern));
}

bool renameOver (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

struct PlannedEntry
{
    int index = 0;
    juce::String relativePath;
    bool isFolder = false;
    juce::int64 size = 0;
    juce::uint32 crc = 0;
};

juce::Result planEntries (const juce::ZipFile& zip, const std::vector<ZipDirectory::Entry>& directory,
                          juce::int64 sizeCap, std::vector<PlannedEntry>& plan)
{
    const auto count = (int) directory.size();

    if (count <= 0)
        return juce::Result::fail (ZipDirectory::notAnArchive);

    // JUCE's reader must see the same entries in the same order, or its
    // streams would not be the ones checked here.
    if (zip.getNumEntries() != count)
        return juce::Result::fail (damaged);

    juce::int64 total = 0;
    bool hasVersion = false;

    for (int i = 0; i < count; ++i)
    {
        const auto& entry = directory[(size_t) i];
        const auto* seenByJuce = zip.getEntry (i);

        if (entry.nameIsNotPlainText)
            return juce::Result::fail ("The archive holds a name that is not plain text.");

        if (seenByJuce == nullptr || seenByJuce->filename != entry.name
            || seenByJuce->uncompressedSize != entry.uncompressedSize)
            return juce::Result::fail (damaged);

        if (entry.isSymbolicLink || seenByJuce->isSymbolicLink)
            return juce::Result::fail ("The archive holds a symbolic link.");

        juce::StringArray parts;

        if (auto named = checkName (entry, parts); named.failed())
            return named;

        if (parts.isEmpty())
            continue;

        total += entry.uncompressedSize;

        if (total > sizeCap)
            return juce::Result::fail ("The archive unpacks to more than the size limit.");

        const auto isFolder = entry.name.endsWithChar ('/') || entry.name.endsWithChar ('\\');
        const auto relativePath = parts.joinIntoString (juce::File::getSeparatorString());

        if (! isFolder && relativePath == ContentUnpacker::versionFileName)
            hasVersion = true;

        plan.push_back ({ i, relativePath, isFolder, entry.uncompressedSize, entry.crc });
    }

    if (! hasVersion)
        return juce::Result::fail ("The archive has no .contentVersion file.");

    return juce::Result::ok();
}

// The staged copy of the pack. Everything made in it is listed, so it is
// removed name by name, without a directory walk that might pass over a name.
class Staging
{
public:
    explicit Staging (const juce::File& contentFolder) : root (makeWorkingFolder (contentFolder, ".vexmore-unpacking-")) {}

    ~Staging()
    {
        for (const auto& file : files)
            file.deleteFile();

        for (int i = folders.size(); --i >= 0;)
            folders.getReference (i).deleteFile();

        if (root != juce::File() && ! root.deleteFile())
            root.deleteRecursively();
    }

    bool exists() const { return root != juce::File(); }
    juce::File fileFor (const juce::String& relativePath) const { return below (root, relativePath); }

    juce::Result write (juce::ZipFile& zip, const PlannedEntry& planned, const ContentUnpacker::Options& options)
    {
        const auto target = fileFor (planned.relativePath);

        if (planned.isFolder)
            return makeFolders (target) ? juce::Result::ok() : juce::Result::fail (damaged);

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (planned.index));

        if (in == nullptr)
            return juce::Result::fail (damaged);

        // A later entry of the same path replaces an earlier one; a folder in the
        // way, or a file where a folder should be, means the archive contradicts itself.
        if (target.isDirectory() || ! target.deleteFile() || ! makeFolders (target.getParentDirectory()))
            return juce::Result::fail (damaged);

        files.add (target);
        juce::FileOutputStream out (target);

        if (out.failedToOpen())
            return juce::Result::fail (unwritable);

        juce::HeapBlock<char> buffer (65536);
        juce::int64 written = 0;
        juce::uint32 crc = 0;

        for (;;)
        {
            if (options.shouldStop != nullptr && options.shouldStop())
                return juce::Result::fail (cancelled);

            const auto count = in->read (buffer.get(), 65536);

            if (count <= 0)
                break;

            written += count;

            // Never more than the entry announced: the size cap was checked on those figures.
            if (written > planned.size)
                return juce::Result::fail (damaged);

            crc = ZipDirectory::updateCrc (crc, buffer.get(), (size_t) count);

            if (! out.write (buffer.get(), (size_t) count))
                return juce::Result::fail (unwritable);
        }

        out.flush();

        if (out.getStatus().failed())
            return juce::Result::fail (unwritable);

        if (written != planned.size || crc != planned.crc)
            return juce::Result::fail (damaged);

        return juce::Result::ok();
    }

private:
    bool makeFolders (const juce::File& folder)
    {
        juce::Array<juce::File> missing;

        for (auto f = folder; f.isAChildOf (root) && ! f.exists() && ! f.isSymbolicLink(); f = f.getParentDirectory())
            missing.insert (0, f);

        for (const auto& f : missing)
        {
            if (f.createDirectory().failed())
                return false;

            folders.add (f);
        }

        return folder.isDirectory();
    }

    const juce::File root;
    juce::Array<juce::File> files, folders;
};

// Moves the staged files into the content folder. Replaced files wait in a
// backup folder beside it until every move has worked; on a failure they are
// put back first, and only then is anything the pack added removed.
class Commit
{
public:
    Commit (const Staging& s, const juce::File& content)
        : staging (s), contentFolder (content), backupFolder (makeWorkingFolder (content, ".vexmore-replaced-"))
    {
    }

    ~Commit()
    {
        // After a rollback a backup that could not be put back stays where it is.
        if (committed)
            for (const auto& [original, backup] : replaced)
                backup.deleteFile();

        backupFolder.deleteFile(); // only succeeds while empty
    }

    juce::Result run (const std::vector<PlannedEntry>& plan)
    {
        if (backupFolder == juce::File())
            return juce::Result::fail (unwritable);

        for (const auto& entry : plan)
        {
            const auto result = entry.isFolder ? makeFolders (below (contentFolder, entry.relativePath), entry.relativePath)
                                               : moveIntoPlace (entry.relativePath);

            if (result.failed())
            {
                rollBack();
                return result;
            }
        }

        committed = true;
        return juce::Result::ok();
    }

private:
    static juce::Result inTheWay (const juce::String& relativePath, bool packHasFolder)
    {
        return juce::Result::fail (packHasFolder ? "The pack has a folder where the content folder has a file: " + relativePath
                                                 : "The pack has a file where the content folder has a folder: " + relativePath);
    }

    juce::Result makeFolders (const juce::File& folder, const juce::String& relativePath)
    {
        juce::Array<juce::File> missing;

        for (auto f = folder; f.isAChildOf (contentFolder) && ! f.exists() && ! f.isSymbolicLink(); f = f.getParentDirectory())
            missing.insert (0, f);

        for (const auto& f : missing)
        {
            if (f.createDirectory().failed())
                return f.existsAsFile() || f.getParentDirectory().existsAsFile() ? inTheWay (relativePath, true)
                                                                                  : juce::Result::fail (unwritable);

            createdFolders.add (f);
        }

        if (folder.isDirectory())
            return juce::Result::ok();

        return folder.exists() ? inTheWay (relativePath, true) : juce::Result::fail (unwritable);
    }

    juce::Result moveIntoPlace (const juce::String& relativePath)
    {
        const auto staged = staging.fileFor (relativePath);
        const auto target = below (contentFolder, relativePath);

        if (! staged.existsAsFile())
            return juce::Result::ok(); // a duplicate entry already moved

        if (auto folders = makeFolders (target.getParentDirectory(), relativePath); folders.failed())
            return folders;

        if (target.isDirectory())
            return inTheWay (relativePath, false);

        if (target.exists() || target.isSymbolicLink())
        {
            const auto backup = backupFolder.getChildFile (juce::String ((int) replaced.size()));

            if (! renameOver (target, backup))
                return juce::Result::fail (unwritable);

            replaced.push_back ({ target, backup });
        }

        if (! renameOver (staged, target))
            return juce::Result::fail (unwritable);

        placed.push_back ({ target, ! replaced.empty() && replaced.back().original == target });
        return juce::Result::ok();
    }

    void rollBack()
    {
        // Each rename puts the old file back over the pack's in one step, so no
        // moment passes without one of them in place.
        for (auto it = replaced.rbegin(); it != replaced.rend(); ++it)
            renameOver (it->backup, it->original);

        for (const auto& [file, hadOriginal] : placed)
            if (! hadOriginal)
                file.deleteFile();

        for (int i = createdFolders.size(); --i >= 0;)
            createdFolders.getReference (i).deleteFile(); // only succeeds while empty
    }

    struct Replaced
    {
        juce::File original, backup;
    };

    struct Placed
    {
        juce::File file;
        bool hadOriginal = false;
    };

    const Staging& staging;
    const juce::File contentFolder, backupFolder;
    juce::Array<juce::File> createdFolders;
    std::vector<Replaced> replaced;
    std::vector<Placed> placed;
    bool committed = false;
};
} // namespace

juce::Result ContentUnpacker::unpack (const juce::File& archive, const juce::File& contentFolder, const Options& options)
{
    std::vector<ZipDirectory::Entry> directory;

    if (auto read = ZipDirectory::read (archive, directory); read.failed())
        return read;

    juce::ZipFile zip (archive);
    std::vector<PlannedEntry> plan;

    if (auto planned = planEntries (zip, directory, options.sizeCap, plan); planned.failed())
        return planned;

    const auto contentFolderWasThere = contentFolder.isDirectory();

    if (contentFolder.createDirectory().failed())
        return juce::Result::fail (unwritable);

    const juce::ScopeGuard removeNewFolder { [&]
    {
        if (! contentFolderWasThere)
            contentFolder.deleteFile(); // only while nothing was put in it
    } };

    Staging staging (contentFolder);

    if (! staging.exists())
        return juce::Result::fail (unwritable);

    const auto count = (int) plan.size();

    for (int i = 0; i < count; ++i)
    {
        if (options.onEntry != nullptr)
            options.onEntry (i, count);

        if (auto written = staging.write (zip, plan[(size_t) i], options); written.failed())
            return written;
    }

    // The version file goes last, so a pack that is half in place never claims the new version.
    std::stable_partition (plan.begin(), plan.end(),
                           [] (const PlannedEntry& e) { return e.relativePath != versionFileName; });

    return Commit (staging, contentFolder).run (plan);
}
} // namespace vxm

#include "ui/content/ContentUnpacker.h"

#include "ui/content/ZipDirectory.h"

#include "qlw/utility/AtomicFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace vxm
{
namespace
{
constexpr auto damaged = ZipDirectory::damaged;
const juce::String unwritable ("Could not write to the content folder.");
const juce::String cancelled ("The installation was cancelled.");
const juce::String busy ("Another installation of the factory content is running.");

constexpr const char* workingPrefix = ".vexmore-unpacking-";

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

// Where the working folders go: beside the content folder, links resolved, so
// on the same file system and outside every path an archive entry can name.
juce::File workingPlace (const juce::File& contentFolder)
{
    const auto resolve = [] (const juce::File& f)
    {
        const auto real = std::unique_ptr<char, decltype (&std::free)> (
            ::realpath (f.getFullPathName().toRawUTF8(), nullptr), &std::free);
        return real == nullptr ? juce::File() : juce::File (juce::String::fromUTF8 (real.get()));
    };

    if (const auto content = resolve (contentFolder); content != juce::File())
        return content.getParentDirectory();

    return resolve (contentFolder.getParentDirectory());
}

// A folder with a name nobody can guess and mode 0700, so files move in and
// out of it by renaming.
juce::File makeWorkingFolder (const juce::File& place)
{
    if (place == juce::File())
        return {};

    auto pattern = place.getChildFile (juce::String (workingPrefix) + "XXXXXX").getFullPathName().toStdString();

    qlw::AtomicFile::step();
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};

    return juce::File (juce::String (pattern));
}

// Not durable by itself: the journal and the final version file are what a
// restart reads, and each rename is one step, so a crash sees one name or
// the other.
bool renameOver (const juce::File& from, const juce::File& to)
{
    qlw::AtomicFile::step();
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

// std::filesystem follows no symbolic link and passes over no name.
void removeTree (const juce::File& folder)
{
    qlw::AtomicFile::step();
    std::error_code error;
    std::filesystem::remove_all (folder.getFullPathName().toStdString(), error);
}

// Held on the folder beside the content folder while a pack is staged and
// committed, and while interrupted installs are recovered: recovery leaves a
// running install alone, and two installs never commit into one folder at
// once. The kernel lets go when the process dies, however it dies.
class InstallLock
{
public:
    explicit InstallLock (const juce::File& place)
    {
        if (place == juce::File())
            return;

        fd = ::open (place.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) != 0)
        {
            ::close (fd);
            fd = -1;
        }
    }

    ~InstallLock()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool isHeld() const noexcept { return fd >= 0; }

private:
    int fd = -1;
    JUCE_DECLARE_NON_COPYABLE (InstallLock)
};

// One install's working folder: the staged pack in "files", the originals it
// replaces in "replaced" (file i of the journal as "i"), and the journal the
// commit writes before it touches the content folder.
struct WorkingFolder
{
    juce::File root;

    juce::File files() const { return root.getChildFile ("files"); }
    juce::File replaced (int index) const { return root.getChildFile ("replaced").getChildFile (juce::String (index)); }
    juce::File journal() const { return root.getChildFile ("journal"); }

    // The journal goes first: a folder without one never touched the content folder.
    void remove() const
    {
        qlw::AtomicFile::step();
        journal().deleteFile();
        removeTree (root);
    }
};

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

// What a commit is about to do, written before it starts so that a restart
// after a crash can undo it: the folders it will make (missing now, top
// first) and the files it will move in, in order, each path once, with
// whether an original is there now.
struct Journal
{
    juce::StringArray folders, files;
    std::vector<bool> replacesOriginal;

    static Journal of (const std::vector<PlannedEntry>& plan, const juce::File& contentFolder)
    {
        Journal journal;
        const auto contentPath = contentFolder.getFullPathName();

        const auto noteMissing = [&] (const juce::File& folder)
        {
            juce::StringArray missing;

            for (auto f = folder; f.isAChildOf (contentFolder) && ! f.exists() && ! f.isSymbolicLink(); f = f.getParentDirectory())
                missing.insert (0, f.getFullPathName().substring (contentPath.length() + 1));

            for (const auto& relativePath : missing)
                journal.folders.addIfNotAlreadyThere (relativePath);
        };

        for (const auto& entry : plan)
        {
            const auto target = below (contentFolder, entry.relativePath);
            noteMissing (entry.isFolder ? target : target.getParentDirectory());

            if (! entry.isFolder && ! journal.files.contains (entry.relativePath))
            {
                journal.files.add (entry.relativePath);
                journal.replacesOriginal.push_back (target.exists() || target.isSymbolicLink());
            }
        }

        return journal;
    }

    juce::Result write (const juce::File& file) const
    {
        juce::XmlElement root ("ContentCommit");

        for (const auto& folder : folders)
            root.createNewChildElement ("Folder")->setAttribute ("path", folder);

        for (int i = 0; i < files.size(); ++i)
        {
            auto* file = root.createNewChildElement ("File");
            file->setAttribute ("path", files[i]);
            file->setAttribute ("replacesOriginal", (bool) replacesOriginal[(size_t) i]);
        }

        return qlw::AtomicFile::writeText (file, root.toString());
    }

    static std::optional<Journal> read (const juce::File& file)
    {
        const auto root = juce::parseXMLIfTagMatches (file, "ContentCommit");

        if (root == nullptr)
            return std::nullopt;

        Journal journal;

        for (auto* child : root->getChildIterator())
        {
            const auto path = child->getStringAttribute ("path");

            // Written by a commit from checked entries; anything else is no journal of ours.
            if (path.isEmpty() || path.startsWithChar ('/'))
                return std::nullopt;

            for (const auto& part : juce::StringArray::fromTokens (path, juce::File::getSeparatorString(), {}))
                if (part.isEmpty() || part.containsOnly ("."))
                    return std::nullopt;

            if (child->hasTagName ("Folder"))
            {
                journal.folders.add (path);
            }
            else
            {
                journal.files.add (path);
                journal.replacesOriginal.push_back (child->getBoolAttribute ("replacesOriginal", true));
            }
        }

        return journal;
    }
};

// Undoes a commit from its journal, whether it stopped for a failure or the
// process died: each original goes back over the pack's file in one rename,
// a file the pack moved in where there was none is removed, and so are the
// folders the commit made, once empty. Safe to run again after a crash in
// the middle. False when an original could not be put back; it then stays
// in the working folder.
bool rollBack (const Journal& journal, const WorkingFolder& working, const juce::File& contentFolder)
{
    auto complete = true;

    for (int i = journal.files.size(); --i >= 0;)
    {
        const auto target = below (contentFolder, journal.files[i]);
        const auto backup = working.replaced (i);
        const auto staged = below (working.files(), journal.files[i]);

        if (backup.exists() || backup.isSymbolicLink())
        {
            complete = renameOver (backup, target) && complete;
        }
        else if (! journal.replacesOriginal[(size_t) i] && ! staged.exists()
                 && (target.existsAsFile() || target.isSymbolicLink()))
        {
            qlw::AtomicFile::step();
            target.deleteFile();
        }
    }

    for (int i = journal.folders.size(); --i >= 0;)
    {
        if (const auto folder = below (contentFolder, journal.folders[i]); folder.isDirectory())
        {
            qlw::AtomicFile::step();
            folder.deleteFile(); // only succeeds while empty
        }
    }

    return complete;
}

// The staged copy of the pack, in a working folder of its own. Everything
// made in "files" is listed, so a later entry of the same path can replace
// an earlier one; the whole working folder goes when the install is over,
// unless a rollback left originals in it.
class Staging
{
public:
    explicit Staging (const juce::File& place) : working { makeWorkingFolder (place) }
    {
        if (working.root == juce::File())
            return;

        qlw::AtomicFile::step();
        if (working.files().createDirectory().failed() || working.replaced (0).getParentDirectory().createDirectory().failed())
        {
            working.remove();
            working.root = juce::File();
        }
    }

    ~Staging()
    {
        if (working.root != juce::File() && ! keepOriginals)
            working.remove();
    }

    bool exists() const { return working.root != juce::File(); }
    const WorkingFolder& getWorkingFolder() const { return working; }
    juce::File fileFor (const juce::String& relativePath) const { return below (working.files(), relativePath); }

    // After a rollback that could not put back every original: the next
    // recovery tries again from the journal.
    void keepForRecovery() { keepOriginals = true; }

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

        juce::int64 written = 0;
        juce::uint32 crc = 0;

        {
            juce::FileOutputStream out (target);

            if (out.failedToOpen())
                return juce::Result::fail (unwritable);

            juce::HeapBlock<char> buffer (65536);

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

                qlw::AtomicFile::step();
                if (! out.write (buffer.get(), (size_t) count))
                    return juce::Result::fail (unwritable);
            }

            out.flush();

            if (out.getStatus().failed())
                return juce::Result::fail (unwritable);
        }

        if (written != planned.size || crc != planned.crc)
            return juce::Result::fail (damaged);

        // The journal promises a complete staging; it must be on the disk before the commit starts.
        if (! qlw::AtomicFile::syncToDisk (target))
            return juce::Result::fail (unwritable);

        return juce::Result::ok();
    }

private:
    bool makeFolders (const juce::File& folder)
    {
        const auto root = working.files();
        juce::Array<juce::File> missing;

        for (auto f = folder; f.isAChildOf (root) && ! f.exists() && ! f.isSymbolicLink(); f = f.getParentDirectory())
            missing.insert (0, f);

        for (const auto& f : missing)
        {
            qlw::AtomicFile::step();
            if (f.createDirectory().failed())
                return false;
        }

        return folder.isDirectory();
    }

    WorkingFolder working;
    bool keepOriginals = false;
};

// Moves the staged files into the content folder after writing down in the
// journal what it is about to do. Replaced files wait in the working folder
// until every move has worked; on a failure they are put back first, and
// only then is anything the pack added removed.
class Commit
{
public:
    Commit (Staging& s, const juce::File& content) : staging (s), contentFolder (content) {}

    juce::Result run (const std::vector<PlannedEntry>& plan)
    {
        journal = Journal::of (plan, contentFolder);

        if (journal.write (staging.getWorkingFolder().journal()).failed())
            return juce::Result::fail (unwritable);

        for (const auto& entry : plan)
        {
            const auto result = entry.isFolder ? makeFolders (below (contentFolder, entry.relativePath), entry.relativePath)
                                               : moveIntoPlace (entry.relativePath);

            if (result.failed())
            {
                if (! rollBack (journal, staging.getWorkingFolder(), contentFolder))
                    staging.keepForRecovery();

                return result;
            }
        }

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
            qlw::AtomicFile::step();
            if (f.createDirectory().failed())
                return f.existsAsFile() || f.getParentDirectory().existsAsFile() ? inTheWay (relativePath, true)
                                                                                  : juce::Result::fail (unwritable);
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
            if (! renameOver (target, staging.getWorkingFolder().replaced (journal.files.indexOf (relativePath))))
                return juce::Result::fail (unwritable);

        if (! renameOver (staged, target))
            return juce::Result::fail (unwritable);

        return juce::Result::ok();
    }

    Staging& staging;
    const juce::File contentFolder;
    Journal journal;
};

// Finishes or undoes the installs that died, under the install lock. The
// version file moves in last, so one that left the staging means the commit
// was complete; a journal with it still staged is rolled back; a working
// folder without a journal never touched the content folder.
void recoverUnderLock (const juce::File& place, const juce::File& contentFolder)
{
    std::error_code error;
    std::vector<juce::File> dead;

    for (std::filesystem::directory_iterator it (place.getFullPathName().toStdString(), error), end; ! error && it != end; it.increment (error))
    {
        const auto name = juce::String::fromUTF8 (it->path().filename().c_str());
        std::error_code kindError;

        if (name.startsWith (workingPrefix) && std::filesystem::is_directory (it->symlink_status (kindError)) && ! kindError)
            dead.push_back (juce::File (juce::String::fromUTF8 (it->path().c_str())));
    }

    for (const auto& root : dead)
    {
        const WorkingFolder working { root };

        if (! working.journal().existsAsFile())
        {
            working.remove();
            continue;
        }

        const auto journal = Journal::read (working.journal());

        // An unreadable journal may still guard originals: nothing is guessed.
        if (! journal.has_value())
            continue;

        const auto committed = ! below (working.files(), ContentUnpacker::versionFileName).exists();

        if (committed || rollBack (*journal, working, contentFolder))
            working.remove();
    }
}
} // namespace

void ContentUnpacker::recover (const juce::File& contentFolder)
{
    const auto place = workingPlace (contentFolder);

    // A download's archive whose writer is gone (see ContentDownload).
    if (place != juce::File())
        qlw::AtomicFile::removeAbandonedTemporaries (place);

    const InstallLock lock (place);

    // A running install, in this process or another, owns its working folder.
    if (lock.isHeld())
        recoverUnderLock (place, contentFolder);
}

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

    const auto place = workingPlace (contentFolder);
    const InstallLock lock (place);

    if (! lock.isHeld())
        return juce::Result::fail (place == juce::File() ? unwritable : busy);

    // An install that died half-way is finished or undone first, or its
    // originals would later be put back over this pack.
    recoverUnderLock (place, contentFolder);

    Staging staging (place);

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

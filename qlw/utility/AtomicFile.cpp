#include "qlw/utility/AtomicFile.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace qlw
{
AtomicFile::StepObserver AtomicFile::stepObserver = nullptr;

namespace
{
const juce::String couldNotWrite ("The file could not be written.");
const juce::String couldNotRead ("The file to copy could not be read.");
constexpr const char* temporaryExtension = ".tmp";
constexpr size_t copyChunkBytes = 1 << 20;
constexpr int randomTagLength = 8;

bool isRandomTag (const juce::String& tag)
{
    return tag.length() == randomTagLength && tag.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789");
}

// The boot, the machine and the process namespace a process id belongs to:
// an id from another one says nothing about the processes seen from here.
const juce::String& processIdScope()
{
    static const juce::String scope = []
    {
        char host[256] {};
        ::gethostname (host, sizeof (host) - 1);
        char pidNamespace[64] {};
        [[maybe_unused]] const auto length = ::readlink ("/proc/self/ns/pid", pidNamespace, sizeof (pidNamespace) - 1);
        const auto seen = juce::File ("/proc/sys/kernel/random/boot_id").loadFileAsString().trim()
                          + "|" + juce::String (host) + "|" + juce::String (pidNamespace);

        // FNV-1a, so the same scope gives the same tag in every process.
        juce::uint32 hash = 2166136261u;
        for (const auto* c = seen.toRawUTF8(); *c != 0; ++c)
            hash = (hash ^ (juce::uint8) *c) * 16777619u;

        return juce::String::toHexString ((juce::int64) hash).paddedLeft ('0', 8);
    }();
    return scope;
}

// What a temporary's name says of its writer: nothing for a name from before
// the writer was part of it, or none at all for a name that is not ours.
struct Writer
{
    bool named = false;
    pid_t pid = 0;
    juce::String scope;
};

std::optional<Writer> writerOf (const juce::String& fileName)
{
    if (! fileName.startsWithChar ('.') || ! fileName.endsWith (temporaryExtension))
        return std::nullopt;

    const auto stem = fileName.substring (1, fileName.length() - (int) std::strlen (temporaryExtension));
    const auto dot = stem.lastIndexOfChar ('.');

    if (dot <= 0)
        return std::nullopt;

    const auto tag = stem.substring (dot + 1);

    if (isRandomTag (tag))
        return Writer {};

    const auto parts = juce::StringArray::fromTokens (tag, "-", "");

    if (parts.size() != 3 || ! isRandomTag (parts[0]) || parts[1].isEmpty() || parts[1].length() > 9
        || ! parts[1].containsOnly ("0123456789") || parts[2].length() != 8 || ! parts[2].containsOnly ("0123456789abcdef"))
        return std::nullopt;

    return Writer { true, (pid_t) parts[1].getIntValue(), parts[2] };
}

juce::String temporaryNameFor (const juce::File& destination)
{
    auto& random = juce::Random::getSystemRandom();
    juce::String tag;
    for (int i = 0; i < randomTagLength; ++i)
        tag << juce::String::charToString ((juce::juce_wchar) "abcdefghijklmnopqrstuvwxyz0123456789"[random.nextInt (36)]);

    return "." + destination.getFileName() + "." + tag + "-" + juce::String ((int) ::getpid()) + "-" + processIdScope()
           + temporaryExtension;
}

bool writerIsGone (const Writer& writer)
{
    // A writer in this process may still be at work on another thread.
    return writer.named && writer.scope == processIdScope() && writer.pid > 0 && writer.pid != ::getpid()
           && ::kill (writer.pid, 0) != 0 && errno == ESRCH;
}

// Exclusively made, never through a link someone placed: 0666 less the umask,
// as any new file of the user's, unless `mode` says otherwise.
int createExclusively (const juce::File& file, mode_t mode = 0666)
{
    return ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

class FileDescriptor
{
public:
    explicit FileDescriptor (int d = -1) noexcept : fd (d) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor (const FileDescriptor&) = delete;
    FileDescriptor& operator= (const FileDescriptor&) = delete;

    int get() const noexcept { return fd; }
    bool isOpen() const noexcept { return fd >= 0; }

    bool close()
    {
        const auto closed = fd < 0 || ::close (fd) == 0;
        fd = -1;
        return closed;
    }

    void reset (int replacement = -1)
    {
        if (fd >= 0)
            ::close (fd);
        fd = replacement;
    }

private:
    int fd;
};

bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        AtomicFile::step();
        const auto written = ::write (fd, data, std::min (size, copyChunkBytes));

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        data += written;
        size -= (size_t) written;
    }

    return true;
}

bool syncFolder (const juce::File& folder)
{
    const FileDescriptor fd (::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.isOpen() && ::fsync (fd.get()) == 0;
}

// The temporary beside a destination, opened for writing. Removed again
// unless it was renamed into place.
class Temporary
{
public:
    explicit Temporary (const juce::File& destination) : target (destination)
    {
        const auto folder = destination.getParentDirectory();
        AtomicFile::removeAbandonedTemporaries (folder);

        for (int attempt = 0; attempt < 100 && ! fd.isOpen(); ++attempt)
        {
            file = folder.getChildFile (temporaryNameFor (destination));
            AtomicFile::step();
            fd.reset (createExclusively (file));

            if (! fd.isOpen() && errno != EEXIST)
                break;
        }

        if (! fd.isOpen())
            return;

        // A file that is replaced keeps the permissions its owner gave it.
        struct stat existing;
        if (::stat (destination.getFullPathName().toRawUTF8(), &existing) == 0 && S_ISREG (existing.st_mode))
            ::fchmod (fd.get(), existing.st_mode & 07777);
    }

    ~Temporary()
    {
        fd.reset();

        if (! placed && file != juce::File())
            ::unlink (file.getFullPathName().toRawUTF8());
    }

    int get() const noexcept { return fd.get(); }
    bool isOpen() const noexcept { return fd.isOpen(); }

    juce::Result place()
    {
        AtomicFile::step();

        if (::fsync (fd.get()) != 0 || ! fd.close())
            return juce::Result::fail (couldNotWrite);

        if (! AtomicFile::renameOver (file, target))
            return juce::Result::fail (couldNotWrite);

        placed = true;
        return juce::Result::ok();
    }

private:
    const juce::File target;
    juce::File file;
    FileDescriptor fd;
    bool placed = false;
};
} // namespace

juce::Result AtomicFile::write (const juce::File& destination, const void* data, size_t size)
{
    Temporary temporary (destination);

    if (! temporary.isOpen() || ! writeAll (temporary.get(), static_cast<const char*> (data), size))
        return juce::Result::fail (couldNotWrite);

    return temporary.place();
}

juce::Result AtomicFile::writeText (const juce::File& destination, const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    return write (destination, utf8, std::strlen (utf8));
}

juce::Result AtomicFile::copy (const juce::File& source, const juce::File& destination)
{
    // Non-blocking, so a pipe named as a source cannot hang the caller; only a
    // regular file is copied.
    const FileDescriptor in (::open (source.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat from;

    if (! in.isOpen() || ::fstat (in.get(), &from) != 0 || ! S_ISREG (from.st_mode))
        return juce::Result::fail (couldNotRead);

    struct stat to;
    if (::stat (destination.getFullPathName().toRawUTF8(), &to) == 0 && to.st_dev == from.st_dev && to.st_ino == from.st_ino)
        return juce::Result::ok();

    Temporary temporary (destination);

    if (! temporary.isOpen())
        return juce::Result::fail (couldNotWrite);

    juce::HeapBlock<char> buffer (copyChunkBytes);

    for (;;)
    {
        const auto count = ::read (in.get(), buffer.get(), copyChunkBytes);

        if (count < 0 && errno == EINTR)
            continue;

        if (count < 0)
            return juce::Result::fail (couldNotRead);

        if (count == 0)
            break;

        if (! writeAll (temporary.get(), buffer.get(), (size_t) count))
            return juce::Result::fail (couldNotWrite);
    }

    return temporary.place();
}

bool AtomicFile::renameOver (const juce::File& from, const juce::File& to)
{
    step();

    if (std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) != 0)
        return false;

    // The new name must reach the disk as surely as the data did; a failure
    // here leaves the rename done, only less durable, so it is not reported.
    syncFolder (to.getParentDirectory());
    return true;
}

bool AtomicFile::syncToDisk (const juce::File& file)
{
    const FileDescriptor fd (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC));
    return fd.isOpen() && ::fsync (fd.get()) == 0;
}

bool AtomicFile::isTemporaryName (const juce::String& fileName)
{
    return writerOf (fileName).has_value();
}

juce::File AtomicFile::createTemporary (const juce::File& destination)
{
    const auto folder = destination.getParentDirectory();
    removeAbandonedTemporaries (folder);

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto file = folder.getChildFile (temporaryNameFor (destination));
        step();

        if (const FileDescriptor fd (createExclusively (file, 0600)); fd.isOpen())
            return file;

        if (errno != EEXIST)
            break;
    }

    return {};
}

void AtomicFile::removeAbandonedTemporaries (const juce::File& folder)
{
    const auto now = std::time (nullptr);
    std::error_code error;

    for (std::filesystem::directory_iterator it (folder.getFullPathName().toStdString(), error), end; ! error && it != end; it.increment (error))
    {
        const auto path = it->path();
        const auto writer = writerOf (juce::String::fromUTF8 (path.filename().c_str()));

        if (! writer.has_value())
            continue;

        // Never a link, a folder or a device, whatever its name.
        struct stat status;
        if (::lstat (path.c_str(), &status) != 0 || ! S_ISREG (status.st_mode))
            continue;

        if (writerIsGone (*writer) || now - status.st_mtime > abandonedAfterSeconds)
        {
            step();
            ::unlink (path.c_str());
        }
    }
}
} // namespace qlw

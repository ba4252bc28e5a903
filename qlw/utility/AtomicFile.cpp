#include "qlw/utility/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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
        auto& random = juce::Random::getSystemRandom();

        for (int attempt = 0; attempt < 100 && ! fd.isOpen(); ++attempt)
        {
            juce::String tag;
            for (int i = 0; i < 8; ++i)
                tag << juce::String::charToString ((juce::juce_wchar) "abcdefghijklmnopqrstuvwxyz0123456789"[random.nextInt (36)]);

            file = folder.getChildFile ("." + destination.getFileName() + "." + tag + temporaryExtension);
            AtomicFile::step();
            // 0666 less the umask, as any new file of the user's.
            fd.reset (::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));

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
    return fileName.startsWithChar ('.') && fileName.endsWith (temporaryExtension);
}
} // namespace qlw

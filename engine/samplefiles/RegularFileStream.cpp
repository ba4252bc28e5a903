/*
 * Reads a stream as a run of pieces, and supplies those pieces from a regular file's descriptor.
 * The base class owns the position and keeps it within the length, so a source only has to answer
 * for an offset it is given. Opening goes in a fixed order: look at the path, open it without
 * blocking, look again at what was opened, then return to blocking reads and fix the length.
 */
#include "engine/samplefiles/RegularFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vxm
{
bool FixedLengthStream::setPosition (juce::int64 newPosition)
{
    // A seek outside the stream still succeeds, at the nearest end: in a stream of 100 bytes, 150
    // lands on 100, where reads return 0.
    position = juce::jlimit ((juce::int64) 0, length, newPosition);
    return true;
}

int FixedLengthStream::read (void* destination, int maxBytes)
{
    auto* out = static_cast<char*> (destination);
    int done = 0;

    // One piece may be shorter than asked for without being the end, so it goes on until the
    // request or the stream is used up.
    while (done < maxBytes && position < length)
    {
        const auto got = readPiece (out + done, position, (int) std::min<juce::int64> (maxBytes - done, length - position));

        // An error and an early end look the same to the caller: a count lower than asked for,
        // with the bytes already read kept.
        if (got <= 0)
            break;

        done += got;
        position += got;
    }

    return done;
}

namespace
{
/** Why a path of this kind is no sample file; empty for a regular file. */
juce::String whyNotARegularFile (mode_t mode)
{
    if (S_ISREG (mode))
        return {};

    if (S_ISDIR (mode))
        return "The path is a folder, not a file.";

    const auto* kind = S_ISFIFO (mode) ? ": it is a named pipe."
                       : S_ISSOCK (mode) ? ": it is a socket."
                       : S_ISCHR (mode) || S_ISBLK (mode) ? ": it is a device."
                                                           : ".";
    return juce::String ("The path is not a regular file") + kind;
}

/** Why the file could not be looked at or opened, from the system's error. */
juce::String whyNotOpened (int error)
{
    switch (error)
    {
        case ENOENT:
        case ENOTDIR:
            return "The file cannot be found.";
        case ELOOP:
            return "The file could not be opened: too many levels of symbolic links.";
        case EACCES:
        case EPERM:
            return "The file could not be opened: permission denied.";
        default:
        {
            const auto reason = juce::String (std::generic_category().message (error));
            // The system's text starts with a capital but lands mid-sentence here: "Input/output
            // error" becomes "input/output error".
            return "The file could not be opened: " + reason.substring (0, 1).toLowerCase() + reason.substring (1) + ".";
        }
    }
}
} // namespace

std::unique_ptr<juce::InputStream> RegularFileStream::open (const juce::File& file, juce::String& problem)
{
    const auto path = file.getFullPathName();
    struct stat info;

    // stat follows symbolic links, so a link is judged by what it points to.
    if (::stat (path.toRawUTF8(), &info) != 0)
    {
        problem = whyNotOpened (errno);
        return {};
    }

    if (problem = whyNotARegularFile (info.st_mode); problem.isNotEmpty())
        return {};

    // Without O_NONBLOCK, opening a pipe would wait for a writer. O_NOCTTY keeps a terminal from
    // becoming the process's own, and O_CLOEXEC keeps the descriptor from programs the process
    // starts.
    const auto descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (descriptor < 0)
    {
        problem = whyNotOpened (errno);
        return {};
    }

    // Owned from here on, so that each early return below closes the descriptor.
    std::unique_ptr<RegularFileStream> stream (new RegularFileStream (descriptor));

    if (::fstat (descriptor, &info) != 0)
        problem = whyNotOpened (errno);
    else
        problem = whyNotARegularFile (info.st_mode);

    if (problem.isNotEmpty())
        return {};

    // Read as any file is: some network and user-space file systems
    // answer a read "try again" rather than wait, when asked not to.
    ::fcntl (descriptor, F_SETFL, ::fcntl (descriptor, F_GETFL) & ~O_NONBLOCK);

    // By now `info` describes the opened descriptor, not the path looked at first, so the length
    // belongs to the file that will be read.
    stream->length = std::max<juce::int64> (0, (juce::int64) info.st_size);
    return stream;
}

RegularFileStream::~RegularFileStream()
{
    ::close (descriptor);
}

// pread takes its offset as an argument and leaves the descriptor's own alone, so the base class's
// position is the only one. A read interrupted by a signal before it got anything is tried again;
// other errors return -1, which ends the caller's loop.
int RegularFileStream::readPiece (char* destination, juce::int64 at, int size)
{
    for (;;)
    {
        const auto got = ::pread (descriptor, destination, (size_t) size, (off_t) at);

        if (got >= 0 || errno != EINTR)
            return (int) got;
    }
}

} // namespace vxm

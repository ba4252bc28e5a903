#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vxm
{
/** A stream of a length set when it is made, read piece by piece from
    wherever its bytes are. Positions are held inside it as a memory stream
    holds them, so the header walks and the readers see a file's bytes the
    same way whichever stream they are given (the fuzz target's or a file's). */
class FixedLengthStream : public juce::InputStream
{
public:
    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;
    int read (void* destination, int maxBytes) override;

protected:
    /** Reads at most `size` bytes from `at`, which lies inside the stream, as
        far as the piece holding it goes; 0 or less when none can be read. */
    virtual int readPiece (char* destination, juce::int64 at, int size) = 0;

    juce::int64 length = 0;

private:
    juce::int64 position = 0;
};

/** A regular file, read by position through its own descriptor, of the
    length it had when it was opened: what grows later is not read, and what
    is cut off reads as the end. */
class RegularFileStream final : public FixedLengthStream
{
public:
    /** The file, or nullptr with the reason in `problem`. Only a regular file
        is opened, and it is opened without blocking: a pipe would hold this
        thread until something wrote to it, and reading a device never ends.
        Its kind is checked before it is opened, since opening some devices
        does something, and the opened descriptor again, so a file swapped
        for a pipe in between is still refused. */
    static std::unique_ptr<juce::InputStream> open (const juce::File& file, juce::String& problem);

    ~RegularFileStream() override;

private:
    explicit RegularFileStream (int openDescriptor) : descriptor (openDescriptor) {}

    int readPiece (char* destination, juce::int64 at, int size) override;

    const int descriptor;
};

} // namespace vxm

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vxm
{
/** The central directory of a zip archive, read and checked on its own before
    anything is unpacked. JUCE's reader takes the 16-bit entry count of the end
    record on trust, stops quietly where the directory runs short, and keeps no
    checksums; this reading refuses all of that instead. */
class ZipDirectory
{
public:
    struct Entry
    {
        /** The name as stored. The flag is set when its raw bytes are no
            plain UTF-8 text: control characters, or sequences JUCE's strings
            would read past their end. */
        juce::String name;
        bool nameIsNotPlainText = false;

        juce::uint32 crc = 0;
        juce::int64 compressedSize = 0;
        juce::int64 uncompressedSize = 0;
        bool isSymbolicLink = false;
    };

    /** Reads every entry of the archive's central directory. A failure says
        in a short sentence what is wrong with the archive. */
    static juce::Result read (const juce::File& archive, std::vector<Entry>& entries);

    /** The running CRC-32 of a zip entry: start from 0. */
    static juce::uint32 updateCrc (juce::uint32 crc, const void* data, size_t size);

    static constexpr const char* damaged = "The archive is damaged.";
    static constexpr const char* notAnArchive = "The archive holds no factory content.";
};
} // namespace vxm

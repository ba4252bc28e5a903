/*
 * Works from the back of a zip file to the front: it finds the end record in the last bytes, loads
 * the central directory that record points to, turns each directory record into an `Entry`, then
 * visits the local headers to prove that no two entries overlap. Each stage relies on bounds
 * checked by the one before, so the order of the tests matters. Nothing is decompressed here;
 * `updateCrc` is a separate helper for checking data piece by piece.
 */
#include "ui/content/ZipDirectory.h"

#include <zlib.h>

#include <algorithm>

namespace vxm
{
namespace
{
constexpr juce::uint32 localHeaderSignature = 0x04034b50;
constexpr juce::uint32 directorySignature = 0x02014b50;
constexpr juce::uint32 endSignature = 0x06054b50;
constexpr juce::uint32 zip64LocatorSignature = 0x07064b50;

constexpr int endRecordSize = 22;
constexpr int directoryHeaderSize = 46;
constexpr int longestComment = 65535;

// Far beyond any pack's directory (65,535 entries of 1,000-byte names), and
// read into memory only after the end record said so.
constexpr juce::int64 largestDirectory = juce::int64 (64) << 20;

juce::uint32 read16 (const juce::uint8* p) { return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8); }
juce::uint32 read32 (const juce::uint8* p) { return read16 (p) | (read16 (p + 2) << 16); }

juce::Result fail (const juce::String& why) { return juce::Result::fail (why); }

const juce::String zip64 ("The archive uses 64-bit zip records, which this version cannot unpack.");
const juce::String countMismatch ("The archive is damaged: its entry count does not match its directory.");
} // namespace

juce::uint32 ZipDirectory::updateCrc (juce::uint32 crc, const void* data, size_t size)
{
    auto* bytes = static_cast<const Bytef*> (data);

    // zlib takes at most 4 GiB a call.
    while (size > 0)
    {
        // Each call continues from the last checksum, so cutting the data up does not change the
        // result: 2.5 GiB goes through as 1, 1 and 0.5 GiB.
        const auto chunk = (uInt) juce::jmin (size, (size_t) 1 << 30);
        crc = (juce::uint32) ::crc32 (crc, bytes, chunk);
        bytes += chunk;
        size -= chunk;
    }

    return crc;
}

juce::Result ZipDirectory::read (const juce::File& archive, std::vector<Entry>& entries)
{
    // A failure further down can leave the entries read so far in the list, so they count only
    // when the result is ok.
    entries.clear();
    juce::FileInputStream in (archive);

    if (in.failedToOpen())
        return fail (notAnArchive);

    const auto fileSize = in.getTotalLength();
    juce::uint8 start[4] = {};
    const auto looksLikeZip = in.read (start, 4) == 4 && read32 (start) == localHeaderSignature;
    // A file that opens like a zip but has no usable end record, such as a download cut short, is
    // called damaged; other files are no archive at all.
    const auto withoutEnd = [&] { return fail (looksLikeZip ? damaged : notAnArchive); };

    // The end record is the one whose comment reaches exactly to the end of the file.
    const auto tailSize = (int) juce::jmin (fileSize, (juce::int64) (endRecordSize + longestComment));
    juce::HeapBlock<juce::uint8> tail ((size_t) juce::jmax (tailSize, 1));

    if (tailSize < endRecordSize || ! in.setPosition (fileSize - tailSize) || in.read (tail, tailSize) != tailSize)
        return withoutEnd();

    int endAt = -1;

    // Searches backwards for a signature whose comment length, at offset 20, fills the rest of the
    // file exactly. Signature bytes that happen to lie inside a comment are passed over unless
    // that sum fits too. Without a comment the match comes at once, at tailSize - 22.
    for (int i = tailSize - endRecordSize; i >= 0 && endAt < 0; --i)
        if (read32 (tail + i) == endSignature && i + endRecordSize + (int) read16 (tail + i + 20) == tailSize)
            endAt = i;

    if (endAt < 0)
        return withoutEnd();

    const auto* end = tail + endAt;
    const auto endPosition = fileSize - tailSize + endAt;
    const auto disk = read16 (end + 4), directoryDisk = read16 (end + 6);
    const auto entriesOnDisk = read16 (end + 8), entryCount = read16 (end + 10);
    const auto directorySize = (juce::int64) read32 (end + 12);
    const auto directoryOffset = (juce::int64) read32 (end + 16);

    // The ZIP64 locator is 20 bytes long and sits directly before the end record. If the tail
    // buffer starts too late to hold it, it is read from the file; readInt is little-endian as
    // well.
    const auto hasZip64Locator = endAt >= 20 ? read32 (end - 20) == zip64LocatorSignature
                                             : (endPosition >= 20 && in.setPosition (endPosition - 20)
                                                && (juce::uint32) in.readInt() == zip64LocatorSignature);

    // All-ones fields mean the real value is in a ZIP64 record. They are tested before the disk
    // numbers and counts are compared, so such an archive gets this message and not the damaged
    // one.
    if (hasZip64Locator || entryCount == 0xffff || entriesOnDisk == 0xffff
        || directorySize == 0xffffffff || directoryOffset == 0xffffffff)
        return fail (zip64);

    if (disk != 0 || directoryDisk != 0 || entriesOnDisk != entryCount)
        return fail (damaged);

    // The directory ends where the end record starts: nothing may hide between them.
    if (directoryOffset + directorySize != endPosition || directorySize > largestDirectory)
        return fail (countMismatch);

    juce::HeapBlock<juce::uint8> directory ((size_t) directorySize + 1);

    if (! in.setPosition (directoryOffset) || in.read (directory, (int) directorySize) != (int) directorySize)
        return fail (damaged);

    // Where each entry's bytes start, and how many compressed bytes follow its local header.
    struct Span
    {
        juce::int64 offset, compressedSize;
    };
    std::vector<Span> spans;

    for (juce::int64 pos = 0; pos < directorySize;)
    {
        const auto* header = directory + pos;

        if (directorySize - pos < directoryHeaderSize || read32 (header) != directorySignature)
            return fail (countMismatch);

        const auto flags = read16 (header + 8);
        const auto method = read16 (header + 10);
        const auto compressedSize = read32 (header + 20), uncompressedSize = read32 (header + 24);
        const auto nameLength = (int) read16 (header + 28);
        // Name, extra field and comment follow the 46 fixed bytes: lengths of 10, 4 and 0 make a
        // record of 60. All of it must lie within the directory before the name is read.
        const auto recordSize = directoryHeaderSize + nameLength + (int) read16 (header + 30) + (int) read16 (header + 32);
        const auto entryDisk = read16 (header + 34);
        const auto attributes = read32 (header + 38);
        const auto localOffset = (juce::int64) read32 (header + 42);

        if (directorySize - pos < recordSize)
            return fail (countMismatch);

        if (compressedSize == 0xffffffff || uncompressedSize == 0xffffffff || localOffset == 0xffffffff || entryDisk == 0xffff)
            return fail (zip64);

        if ((flags & 0x41) != 0)
            return fail ("The archive is encrypted.");

        if (method != 0 && method != 8)
            return fail ("The archive uses a compression method this version cannot unpack.");

        // A first bound from the directory's name length; the exact extent is worked out from the
        // local header later. Stored data (method 0) has to be as long packed as unpacked.
        if (entryDisk != 0 || localOffset + 30 + nameLength > directoryOffset
            || (method == 0 && compressedSize != uncompressedSize))
            return fail (damaged);

        Entry entry;
        const auto* rawName = reinterpret_cast<const char*> (header + directoryHeaderSize);
        entry.nameIsNotPlainText = ! juce::CharPointer_UTF8::isValidString (rawName, nameLength);

        // JUCE's check stops at a zero byte, so this loop covers the full length and also flags a
        // zero in the middle of a name.
        for (int i = 0; i < nameLength; ++i)
        {
            const auto byte = header[directoryHeaderSize + i];

            // Control characters, and lead bytes that only overlong or out-of-range sequences use.
            if (byte < 0x20 || byte == 0x7f || byte == 0xc0 || byte == 0xc1 || byte >= 0xf5)
                entry.nameIsNotPlainText = true;
        }

        // Only a name that is text is made a string: JUCE takes UTF-8 on trust.
        entry.name = entry.nameIsNotPlainText ? juce::String() : juce::String::fromUTF8 (rawName, nameLength);

        spans.push_back ({ localOffset, compressedSize });

        entry.crc = read32 (header + 16);
        entry.compressedSize = compressedSize;
        entry.uncompressedSize = uncompressedSize;
        // The upper 16 bits hold the Unix mode, whose top four bits are the file type: 0xa1ff0000
        // gives 0xa, a link.
        entry.isSymbolicLink = ((attributes >> 28) & 0xf) == 0xa;
        entries.push_back (entry);

        pos += recordSize;
    }

    // The count has 16 bits: 70000 records could be announced as 4464, and are refused here.
    if (entries.size() != entryCount)
        return fail (countMismatch);

    // Entries that share bytes would unpack to far more than the archive
    // holds: each must end, local header and data, before the next begins,
    // and the last before the directory. Unpacked, none can then write more
    // than the directory declares for it.
    std::sort (spans.begin(), spans.end(), [] (const Span& a, const Span& b) { return a.offset < b.offset; });

    for (size_t i = 0; i < spans.size(); ++i)
    {
        juce::uint8 local[30];
        if (! in.setPosition (spans[i].offset) || in.read (local, 30) != 30 || read32 (local) != localHeaderSignature)
            return fail (damaged);

        // The local name and extra lengths may differ from the directory's, so they are read here.
        // An entry at 0 with a 5-byte name, no extra field and 100 data bytes ends at 135; a
        // neighbour at 120 means 15 shared bytes. Gaps pass, which leaves room for a data
        // descriptor.
        const auto end = spans[i].offset + 30 + (juce::int64) read16 (local + 26) + (juce::int64) read16 (local + 28)
                         + spans[i].compressedSize;
        const auto next = i + 1 < spans.size() ? spans[i + 1].offset : directoryOffset;

        if (end > next)
            return fail ("The archive is damaged: " + juce::String (i + 1 < spans.size() ? "two of its entries share " : "an entry runs into the directory by ")
                         + juce::String (end - next) + " bytes.");
    }

    return juce::Result::ok();
}
} // namespace vxm

#include "qlw/graphics/SkinPicture.h"

#include "qlw/graphics/ImageOperations.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace qlw
{
namespace
{
const juce::uint8 signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

juce::uint32 crc32 (const juce::uint8* bytes, size_t size, juce::uint32 crc = 0)
{
    static const auto table = []
    {
        std::array<juce::uint32, 256> t {};
        for (juce::uint32 n = 0; n < 256; ++n)
        {
            auto c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();

    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ bytes[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

void writeChunk (juce::MemoryOutputStream& out, const char* type, const void* data, size_t size)
{
    out.writeIntBigEndian ((int) size);
    const auto start = out.getDataSize();
    out.write (type, 4);
    if (size > 0)
        out.write (data, size);
    const auto* written = static_cast<const juce::uint8*> (out.getData()) + start;
    out.writeIntBigEndian ((int) crc32 (written, 4 + size));
}

int channelsOf (int colourType)
{
    switch (colourType)
    {
        case 0: return 1; // grey
        case 2: return 3; // RGB
        case 3: return 1; // palette index
        case 4: return 2; // grey and alpha
        case 6: return 4; // RGBA
        default: return 0;
    }
}

bool depthAllowed (int colourType, int depth)
{
    switch (colourType)
    {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6: return depth == 8 || depth == 16;
        default: return false;
    }
}

/** The rows of the image's passes: one pass when not interlaced, seven (some
    perhaps empty) when it is. Each entry is { rows, bytes per row without the filter byte }. */
std::vector<std::pair<juce::int64, juce::int64>> passesOf (juce::int64 width, juce::int64 height, int interlace, int bitsPerPixel)
{
    const auto rowBytes = [bitsPerPixel] (juce::int64 pixels) { return (pixels * bitsPerPixel + 7) / 8; };

    if (interlace == 0)
        return { { height, rowBytes (width) } };

    struct Pass { int x0, y0, dx, dy; };
    const Pass adam7[] { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 },
                         { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };
    std::vector<std::pair<juce::int64, juce::int64>> passes;

    for (const auto& p : adam7)
    {
        const auto w = width > p.x0 ? (width - p.x0 + p.dx - 1) / p.dx : 0;
        const auto h = height > p.y0 ? (height - p.y0 + p.dy - 1) / p.dy : 0;
        if (w > 0 && h > 0)
            passes.push_back ({ h, rowBytes (w) });
    }

    return passes;
}

/** The pictures decoded so far, by file: editors open and close many times
    in a session, and several instances show the same skin. */
struct DecodedPictures
{
    /** Which version of a file on disk, beside its size: the file itself
        (its device and inode) and when it was last written and changed, to the
        nanosecond. juce::File's modification times keep whole seconds only: a
        picture replaced by another of the same size within a second would have
        kept the first one's picture or refusal. */
    struct Stamp
    {
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified {}, changed {};

        bool operator== (const Stamp& other) const
        {
            const auto same = [] (const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
            return device == other.device && inode == other.inode && same (modified, other.modified) && same (changed, other.changed);
        }
    };

    struct Entry
    {
        juce::String path;
        juce::int64 size = 0;
        Stamp stamp;
        juce::Image image;
        juce::String whyRefused;
        std::vector<std::pair<juce::Point<int>, juce::Image>> resized; // oldest first
    };

    // The main panel at the UI sizes a session passes through, and the lower
    // panel at the sizes its editors draw it.
    static constexpr size_t maxResizedPerPicture = 6;

    // A skin has two pictures; a few more cover a skin change and back.
    static constexpr size_t maxEntries = 4;

    ~DecodedPictures()
    {
        if (decoder.joinable())
            decoder.join();
    }

    /** Drops the jobs not started, and waits for the thread to finish the one
        it is on (but not resize its picture). */
    void stopDecoding()
    {
        std::thread finishing;
        {
            const std::lock_guard<std::mutex> held (lock);
            toDecode.clear();
            finishing = std::move (decoder);
            stopAtShutdown = nullptr;
            stopping = true;
        }

        if (finishing.joinable())
            finishing.join();
        stopping = false;
    }

    /** The entry for the file as it is now on disk, or nullptr. Called with the lock held. */
    Entry* find (const Entry& file)
    {
        for (auto& e : entries)
            if (e.path == file.path && e.size == file.size && e.stamp == file.stamp)
                return &e;
        return nullptr;
    }

    /** The picture of the file resized to `size`, if made before. Called with the lock held. */
    juce::Image findResized (const Entry& file, juce::Point<int> size)
    {
        if (const auto* e = find (file))
            for (const auto& [side, image] : e->resized)
                if (side == size)
                    return image;
        return {};
    }

    /** Called with the lock held. */
    void remember (Entry entry)
    {
        entries.erase (std::remove_if (entries.begin(), entries.end(), [&entry] (const auto& e) { return e.path == entry.path; }),
                       entries.end());
        entries.push_back (std::move (entry));
        if (entries.size() > maxEntries)
            entries.pop_front();
    }

    std::mutex lock;
    std::deque<Entry> entries;
    std::atomic<int> numDecodes { 0 }, numResizes { 0 }, numMessageThreadResizes { 0 };

    // Large pictures are decoded, and resized if asked, on a thread of their
    // own, one job at a time, so the message thread never waits on one. The
    // thread ends when nothing is left to do; the next request starts another.
    // A job for a file decoded or resized already finds it remembered.
    struct Job
    {
        juce::File file;
        SkinPicture::SizeFor sizeFor; // none: decode only
        std::function<void()> whenKnown;
    };
    std::deque<Job> toDecode;
    std::thread decoder;
    bool decoding = false;

    // The thread asks the message manager where it is and posts its news
    // there, and JUCE deletes the message manager as it shuts down, when the
    // plug-in's last instance goes: the thread is stopped before (see
    // StopDecodingAtShutdown), from the thread that shuts JUCE down.
    juce::DeletedAtShutdown* stopAtShutdown = nullptr;
    std::atomic<bool> stopping { false };
};

DecodedPictures& decodedPictures()
{
    static DecodedPictures pictures;
    return pictures;
}

/** JUCE deletes these as it shuts down, before its message manager. */
struct StopDecodingAtShutdown final : juce::DeletedAtShutdown
{
    ~StopDecodingAtShutdown() override { decodedPictures().stopDecoding(); }
};

/** The file as it is on disk now, to find or remember its picture by. */
DecodedPictures::Entry entryFor (const juce::File& file)
{
    DecodedPictures::Entry entry;
    entry.path = file.getFullPathName();

    struct stat info;
    if (::stat (entry.path.toRawUTF8(), &info) == 0)
    {
        entry.size = (juce::int64) info.st_size;
        entry.stamp = { info.st_dev, info.st_ino, info.st_mtim, info.st_ctim };
    }
    return entry;
}

/** The size of a file the header check decides on: a signature and a whole header chunk. */
constexpr size_t headBytes = sizeof (signature) + 12 + 13;

/** "W x H, too slow to decode at 16 bits and interlaced", naming what of its
    format makes it so: the same picture at 8 bits, not interlaced, is within
    the bound whenever its sides are. */
juce::String tooSlowReason (juce::int64 width, juce::int64 height, int depth, int interlace)
{
    juce::StringArray formats;
    if (depth == 16)
        formats.add ("at 16 bits");
    if (interlace == 1)
        formats.add ("interlaced");

    return juce::String (width) + " x " + juce::String (height) + ", too slow to decode " + formats.joinIntoString (" and ");
}
} // namespace

juce::int64 SkinPicture::decodeCostOf (juce::int64 width, juce::int64 height, int depth, int colourType, int interlace)
{
    // A header's sides may be up to 2^32 - 1: past the sides' bound the cost is past any bound.
    if (width < 0 || height < 0 || width > maxSide || height > maxSide)
        return std::numeric_limits<juce::int64>::max();

    const auto rowBytes = (width * channelsOf (colourType) * depth + 7) / 8;
    return height * rowBytes + (interlace == 1 ? 2 * width * height : 0);
}

int SkinPicture::getNumDecodes()
{
    return decodedPictures().numDecodes.load();
}

int SkinPicture::getNumResizes()
{
    return decodedPictures().numResizes.load();
}

int SkinPicture::getNumMessageThreadResizes()
{
    return decodedPictures().numMessageThreadResizes.load();
}

juce::Image SkinPicture::load (const juce::File& file, juce::String* whyRefused)
{
    if (! file.existsAsFile())
        return {};

    auto entry = entryFor (file);
    auto& pictures = decodedPictures();
    const auto refuse = [whyRefused] (const juce::String& why)
    {
        if (whyRefused != nullptr)
            *whyRefused = why;
        return juce::Image();
    };

    {
        const std::lock_guard<std::mutex> held (pictures.lock);
        if (const auto* e = pictures.find (entry))
            return e->whyRefused.isEmpty() ? e->image : refuse (e->whyRefused);
    }

    juce::String why;
    juce::Image image;

    if (entry.size > maxFileBytes)
    {
        why = file.getFileName() + " is over " + juce::String (maxFileBytes >> 20) + " MB";
    }
    else
    {
        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
            why = file.getFileName() + " cannot be read";
        else
            image = load (bytes.getData(), bytes.getSize(), &why);

        if (! image.isValid() && why.isEmpty())
            why = file.getFileName() + " is not a sound PNG picture";
        else if (why.isNotEmpty())
            why = file.getFileName() + " is " + why;
    }

    entry.image = image;
    entry.whyRefused = why;
    const std::lock_guard<std::mutex> held (pictures.lock);
    pictures.remember (std::move (entry));
    return why.isEmpty() ? image : refuse (why);
}

juce::Image SkinPicture::loadOrDecodeLater (const juce::File& file, juce::String* whyRefused, bool* isPending,
                                            std::function<void()> whenKnown)
{
    return loadOrLater (file, whyRefused, isPending, {}, std::move (whenKnown));
}

juce::Image SkinPicture::loadResizedOrLater (const juce::File& file, const SizeFor& sizeFor, juce::String* whyRefused,
                                             bool* isPending, std::function<void()> whenKnown, juce::Point<int>* pictureSize)
{
    bool decoding = false;
    const auto picture = loadOrLater (file, whyRefused, &decoding, sizeFor, whenKnown);

    if (isPending != nullptr)
        *isPending = decoding;

    if (! picture.isValid())
        return {};

    if (pictureSize != nullptr)
        *pictureSize = { picture.getWidth(), picture.getHeight() };

    const auto size = sizeFor (picture.getWidth(), picture.getHeight());
    auto& pictures = decodedPictures();
    {
        const std::lock_guard<std::mutex> held (pictures.lock);
        if (auto known = pictures.findResized (entryFor (file), size); known.isValid())
            return known;
    }

    // A picture no larger than one decoded at once resizes in a moment too.
    if ((juce::int64) picture.getWidth() * picture.getHeight() <= maxQuickCost / 4)
        return resized (file, picture, size);

    if (isPending != nullptr)
        *isPending = true;

    decodeLater (file, sizeFor, std::move (whenKnown));
    return {};
}

juce::Image SkinPicture::resized (const juce::File& file, const juce::Image& picture, juce::Point<int> size)
{
    auto& pictures = decodedPictures();
    const auto record = entryFor (file);
    {
        const std::lock_guard<std::mutex> held (pictures.lock);
        if (auto known = pictures.findResized (record, size); known.isValid())
            return known;
    }

    ++pictures.numResizes;
    if (juce::MessageManager::existsAndIsCurrentThread())
        ++pictures.numMessageThreadResizes;

    auto image = resizeHighQuality (picture, size.x, size.y);

    const std::lock_guard<std::mutex> held (pictures.lock);
    // A file changed on disk meanwhile keeps no resized copy of its old picture.
    if (auto* e = pictures.find (record); e != nullptr && image.isValid())
    {
        e->resized.emplace_back (size, image);
        if (e->resized.size() > DecodedPictures::maxResizedPerPicture)
            e->resized.erase (e->resized.begin());
    }
    return image;
}

juce::Image SkinPicture::loadOrLater (const juce::File& file, juce::String* whyRefused, bool* isPending,
                                      const SizeFor& sizeFor, std::function<void()> whenKnown)
{
    if (isPending != nullptr)
        *isPending = false;

    if (! file.existsAsFile())
        return {};

    auto entry = entryFor (file);
    const auto size = entry.size;
    auto& pictures = decodedPictures();

    const auto known = [&]
    {
        const std::lock_guard<std::mutex> held (pictures.lock);
        return pictures.find (entry) != nullptr;
    }();

    if (known)
        return load (file, whyRefused);

    // The header alone may refuse it, with its reason, before anything waits.
    juce::MemoryBlock head;
    {
        juce::FileInputStream in (file);
        if (in.openedOk())
            in.readIntoMemoryBlock (head, (juce::int64) headBytes);
    }

    juce::String headerProblem;
    checkedCopy (head.getData(), head.getSize(), headerProblem);
    const auto* h = static_cast<const juce::uint8*> (head.getData());
    const auto isHeader = head.getSize() == headBytes && std::memcmp (h + 12, "IHDR", 4) == 0;

    if (headerProblem.isNotEmpty())
    {
        entry.whyRefused = file.getFileName() + " is " + headerProblem;
        const std::lock_guard<std::mutex> held (pictures.lock);
        pictures.remember (entry);
    }

    const auto quick = size <= maxQuickFileBytes
                       && (! isHeader
                           || decodeCostOf (juce::ByteOrder::bigEndianInt (h + 16), juce::ByteOrder::bigEndianInt (h + 20), h[24], h[25], h[28])
                                  <= maxQuickCost);

    // Past the file limit the size alone refuses it, unread.
    if (headerProblem.isNotEmpty() || quick || size > maxFileBytes)
        return load (file, whyRefused);

    if (isPending != nullptr)
        *isPending = true;

    decodeLater (file, sizeFor, std::move (whenKnown));
    return {};
}

void SkinPicture::decodeLater (const juce::File& file, const SizeFor& sizeFor, std::function<void()> whenKnown)
{
    auto& pictures = decodedPictures();
    const std::lock_guard<std::mutex> held (pictures.lock);
    // A view that only asks whether the picture shows, at every paint while it
    // decodes, adds nothing to a job for the file already waiting.
    const auto waitsAlready = std::any_of (pictures.toDecode.begin(), pictures.toDecode.end(),
                                           [&file] (const auto& job) { return job.file == file; });
    if (! waitsAlready || sizeFor != nullptr || whenKnown != nullptr)
        pictures.toDecode.push_back ({ file, sizeFor, std::move (whenKnown) });

    if (! pictures.decoding)
    {
        // The last thread has left its loop, or never started.
        if (pictures.decoder.joinable())
            pictures.decoder.join();

        if (pictures.stopAtShutdown == nullptr)
            pictures.stopAtShutdown = new StopDecodingAtShutdown();

        pictures.decoding = true;
        pictures.decoder = std::thread ([&pictures]
        {
            for (;;)
            {
                DecodedPictures::Job next;
                {
                    const std::lock_guard<std::mutex> held (pictures.lock);
                    if (pictures.toDecode.empty())
                    {
                        pictures.decoding = false;
                        return;
                    }
                    next = std::move (pictures.toDecode.front());
                    pictures.toDecode.pop_front();
                }

                const auto picture = load (next.file);
                if (next.sizeFor != nullptr && picture.isValid() && ! pictures.stopping)
                    resized (next.file, picture, next.sizeFor (picture.getWidth(), picture.getHeight()));

                if (next.whenKnown != nullptr)
                    juce::MessageManager::callAsync (std::move (next.whenKnown));
            }
        });
    }
}

juce::Image SkinPicture::load (const void* data, size_t size, juce::String* whyRefused)
{
    const auto clean = makeCleanCopy (data, size, whyRefused);
    if (clean.isEmpty())
        return {};

    ++decodedPictures().numDecodes;
    juce::PNGImageFormat png;
    juce::MemoryInputStream in (clean, false);
    auto image = png.decodeImage (in);

    if (! image.isValid() && whyRefused != nullptr)
        *whyRefused = "not a sound PNG picture";

    return image;
}

juce::MemoryBlock SkinPicture::makeCleanCopy (const void* data, size_t size, juce::String* whyRefused)
{
    // Only a size past the limits has a reason of its own; every other refusal
    // is a damaged or foreign file, and the musician is told just that.
    juce::String why;
    auto clean = checkedCopy (data, size, why);

    if (clean.isEmpty() && whyRefused != nullptr)
        *whyRefused = why.isNotEmpty() ? why : juce::String ("not a sound PNG picture");

    return clean;
}

juce::MemoryBlock SkinPicture::checkedCopy (const void* data, size_t size, juce::String& whyRefused)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (data == nullptr || size < sizeof (signature) || (juce::int64) size > maxFileBytes
        || std::memcmp (bytes, signature, sizeof (signature)) != 0)
        return {};

    const juce::uint8* header = nullptr;
    const juce::uint8* palette = nullptr;
    const juce::uint8* transparency = nullptr;
    size_t paletteSize = 0, transparencySize = 0;
    juce::MemoryOutputStream compressed;
    bool ended = false;

    for (size_t at = sizeof (signature); ! ended;)
    {
        if (size - at < 12)
            return {}; // cut short: no end chunk

        const auto length = (size_t) juce::ByteOrder::bigEndianInt (bytes + at);
        const auto* type = bytes + at + 4;
        const auto* body = type + 4;

        if (length > size - at - 12 || crc32 (type, 4 + length) != juce::ByteOrder::bigEndianInt (body + length))
            return {};

        for (int i = 0; i < 4; ++i)
            if (! juce::CharacterFunctions::isLetter ((char) type[i]))
                return {};

        const auto is = [type] (const char* name) { return std::memcmp (type, name, 4) == 0; };
        const auto isFirst = at == sizeof (signature);

        if (isFirst != is ("IHDR"))
            return {};

        if (is ("IHDR"))
        {
            if (length != 13)
                return {};
            header = body;

            // The size is known here, before the image data is gathered or
            // inflated: a small file can claim a picture of gigabytes.
            const auto width = (juce::int64) juce::ByteOrder::bigEndianInt (header);
            const auto height = (juce::int64) juce::ByteOrder::bigEndianInt (header + 4);
            if (width > maxSide || height > maxSide || width * height > maxPixels)
            {
                whyRefused = juce::String (width) + " x " + juce::String (height) + ", larger than a skin can use ("
                             + juce::String (maxPanelSide) + " x " + juce::String (maxPanelSide) + ")";
                return {};
            }

            // Its format too: 16 bits a channel and interlacing multiply the decoder's work.
            if (decodeCostOf (width, height, header[8], header[9], header[12]) > maxDecodeCost)
            {
                whyRefused = tooSlowReason (width, height, header[8], header[12]);
                return {};
            }
        }
        else if (is ("PLTE"))
        {
            palette = body;
            paletteSize = length;
        }
        else if (is ("tRNS"))
        {
            transparency = body;
            transparencySize = length;
        }
        else if (is ("IDAT"))
        {
            compressed.write (body, length);
        }
        else if (is ("IEND"))
        {
            ended = true;
        }
        else if ((type[0] & 0x20) == 0)
        {
            return {}; // a critical chunk libpng would stop at
        }

        at += 12 + length;
    }

    const auto width = (juce::int64) juce::ByteOrder::bigEndianInt (header);
    const auto height = (juce::int64) juce::ByteOrder::bigEndianInt (header + 4);
    const int depth = header[8], colourType = header[9], interlace = header[12];

    if (width < 1 || height < 1 || width > maxSide || height > maxSide || width * height > maxPixels
        || ! depthAllowed (colourType, depth) || header[10] != 0 || header[11] != 0 || interlace > 1)
        return {};

    if (colourType == 3 && (palette == nullptr || paletteSize == 0 || paletteSize % 3 != 0
                            || paletteSize / 3 > (size_t) (1 << depth)))
        return {};

    const auto validTransparency = transparency != nullptr
                                   && ((colourType == 0 && transparencySize == 2) || (colourType == 2 && transparencySize == 6)
                                       || (colourType == 3 && transparencySize <= paletteSize / 3));

    // Inflate to exactly the rows the header promises, and check every row's filter.
    const auto passes = passesOf (width, height, interlace, channelsOf (colourType) * depth);
    juce::int64 expected = 0;
    for (const auto& [rows, rowBytes] : passes)
        expected += rows * (1 + rowBytes);

    juce::MemoryBlock raw ((size_t) expected);
    {
        juce::MemoryInputStream source (compressed.getData(), compressed.getDataSize(), false);
        juce::GZIPDecompressorInputStream inflater (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
        juce::int64 got = 0;

        while (got < expected)
        {
            const auto n = inflater.read (static_cast<char*> (raw.getData()) + got, (int) std::min<juce::int64> (expected - got, 1 << 20));
            if (n <= 0)
                return {};
            got += n;
        }
    }

    const auto* row = static_cast<const juce::uint8*> (raw.getData());
    for (const auto& [rows, rowBytes] : passes)
    {
        for (juce::int64 r = 0; r < rows; ++r, row += 1 + rowBytes)
            if (*row > 4)
                return {};
    }

    // Only what was checked goes on, in a stream of our own making.
    juce::MemoryOutputStream clean;
    clean.write (signature, sizeof (signature));
    writeChunk (clean, "IHDR", header, 13);

    if (colourType == 3)
        writeChunk (clean, "PLTE", palette, paletteSize);

    if (validTransparency)
        writeChunk (clean, "tRNS", transparency, transparencySize);

    // Stored, not compressed: the copy lives only until it is decoded, and
    // compressing it again would cost more than the decoding.
    juce::MemoryOutputStream deflated;
    {
        juce::GZIPCompressorOutputStream deflater (deflated, 0);
        deflater.write (raw.getData(), raw.getSize());
    }

    writeChunk (clean, "IDAT", deflated.getData(), deflated.getDataSize());
    writeChunk (clean, "IEND", nullptr, 0);
    return clean.getMemoryBlock();
}

} // namespace qlw

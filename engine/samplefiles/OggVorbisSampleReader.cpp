#include "engine/samplefiles/OggVorbisSampleReader.h"

#include "engine/samplefiles/SampleFileHeader.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <optional>

namespace vxm
{
namespace
{
/** A page carries at most 255 packets, each of at most 4096 frames. */
constexpr juce::int64 mostFramesOnAPage = 255 * 4096;

/** Pages read for a file's first audio before all its pages are read for
    it instead: a link's headers take a few pages, a large picture among its
    comments some hundreds. */
constexpr int maxHeaderPages = 1024;

/** The whole pages of a stream from a place on, as libogg finds them for the
    decoder: each held to its checksum, the bytes between them skipped. */
class OggPages
{
public:
    OggPages (juce::InputStream& source, juce::int64 from) : input (source)
    {
        ogg_sync_init (&sync);
        input.setPosition (from);
    }

    ~OggPages() { ogg_sync_clear (&sync); }

    /** The next page; false at the end of the stream. */
    bool next (ogg_page& page)
    {
        for (;;)
        {
            const auto found = ogg_sync_pageseek (&sync, &page);

            if (found > 0)
                return true;

            if (found < 0)
                continue;

            constexpr int chunk = 1 << 16;
            auto* buffer = ogg_sync_buffer (&sync, chunk);
            const auto got = buffer != nullptr ? input.read (buffer, chunk) : 0;

            if (got <= 0)
                return false;

            ogg_sync_wrote (&sync, got);
        }
    }

private:
    juce::InputStream& input;
    ogg_sync_state sync;
};

/** The frames the pages of one link place its audio in: from its Vorbis
    stream's first audio page (less what that page itself may carry) to its
    last. */
struct LinkPages
{
    void add (ogg_page& page)
    {
        const auto serial = ogg_page_serialno (&page);

        if (ogg_page_bos (&page))
        {
            if (! vorbisSerial.has_value() && page.body_len >= 7 && std::memcmp (page.body, "\x01vorbis", 7) == 0)
                vorbisSerial = serial;

            return;
        }

        const auto granule = (juce::int64) ogg_page_granulepos (&page);

        if (serial != vorbisSerial || granule <= 0)
            return;

        if (firstGranule < 0)
            firstGranule = granule;

        lastGranule = granule;
    }

    bool hasAudio() const { return firstGranule > 0; }

    juce::int64 mostFrames() const
    {
        if (! hasAudio() || lastGranule < firstGranule)
            return 0;

        // Past any sum of lengths the cache could take, without wrapping.
        return std::min (lastGranule - firstGranule, juce::int64 { 1 } << 40) + std::min (firstGranule, mostFramesOnAPage);
    }

    std::optional<int> vorbisSerial;
    juce::int64 firstGranule = -1, lastGranule = -1;
};

const juce::String cutShort = "The file holds no complete audio: it is cut short, or empty.";

juce::String tooManyLinks()
{
    return "The file joins over " + juce::String (OggVorbisSampleReader::maxLinks)
           + " Ogg Vorbis streams, more than can be read; re-save it as a single stream to load it.";
}

/** "2 channels", "1 channel". */
juce::String channelCount (int channels)
{
    return juce::String (channels) + (channels == 1 ? " channel" : " channels");
}

/** Why a link of this shape cannot follow the first in one sample. */
juce::String whyLinksDiffer (int firstChannels, long firstRate, int channels, long rate)
{
    const auto otherChannels = channels != firstChannels;
    const auto otherRate = rate != firstRate;
    const auto describe = [&] (int linkChannels, long linkRate)
    {
        return (otherChannels ? "of " + channelCount (linkChannels) : juce::String()) + (otherChannels && otherRate ? " " : "")
               + (otherRate ? "at " + juce::String (linkRate) + " Hz" : juce::String());
    };

    return "The file joins Ogg Vorbis streams " + describe (firstChannels, firstRate) + " and " + describe (channels, rate)
           + "; re-save it as a single stream to load it.";
}
} // namespace

//==============================================================================
/** vorbisfile reading the file as a stream (it is given no way to seek), so
    it keeps the headers of the link it is in and no other. */
struct OggVorbisSampleReader::Decoder
{
    Decoder (std::unique_ptr<juce::InputStream> source, const ShouldStop& stop) : input (std::move (source)), shouldStop (stop) {}

    ~Decoder()
    {
        if (opened)
            ov_clear (&file);
    }

    bool open()
    {
        ov_callbacks callbacks {};
        callbacks.read_func = [] (void* destination, size_t size, size_t count, void* client) -> size_t
        {
            auto& decoder = *static_cast<Decoder*> (client);

            if (decoder.isStopping())
                return 0;

            return (size_t) std::max (0, decoder.input->read (destination, (int) std::min<size_t> (size * count, 1 << 20))) / size;
        };

        opened = ov_open_callbacks (this, &file, nullptr, 0, callbacks) == 0;
        return opened;
    }

    /** The frames the pages place the audio in, link by link; nothing when
        the file joins more links than can be read, or it was stopped. The
        first pages and the last tell it for a file of one link; a chained
        file's pages are read to the end, its links counted as they come. */
    std::optional<juce::int64> framesByPages()
    {
        const auto decoderPosition = input->getPosition();
        const auto fileSize = input->getTotalLength();
        ogg_page page;

        LinkPages first;
        {
            OggPages pages (*input, 0);
            bool inHeaders = true;

            for (int read = 0; read < maxHeaderPages && ! first.hasAudio() && pages.next (page); ++read)
            {
                if (isStopping())
                    return {};

                // A second link already: read it all.
                if (ogg_page_bos (&page) && ! inHeaders)
                    break;

                inHeaders = ogg_page_bos (&page) != 0;
                first.add (page);
            }
        }

        std::optional<int> lastSerial;
        juce::int64 lastGranule = -1;
        {
            OggPages pages (*input, std::max<juce::int64> (0, fileSize - (2 << 16)));

            while (pages.next (page))
            {
                lastSerial = ogg_page_serialno (&page);
                lastGranule = ogg_page_granulepos (&page);
            }
        }

        std::optional<juce::int64> frames;

        if (first.hasAudio() && lastSerial.has_value() && lastSerial == first.vorbisSerial && lastGranule >= first.firstGranule)
        {
            first.lastGranule = lastGranule;
            frames = first.mostFrames();
        }
        else
        {
            frames = framesOfEveryLink();
        }

        input->setPosition (decoderPosition);
        return frames;
    }

    /** Whether the loader has asked to stop: once it has, every read ends. */
    bool isStopping()
    {
        stopped = stopped || (shouldStop != nullptr && shouldStop());
        return stopped;
    }

    std::optional<juce::int64> framesOfEveryLink()
    {
        OggPages pages (*input, 0);
        ogg_page page;
        LinkPages link;
        juce::int64 frames = 0;
        int links = 0;
        bool inHeaders = false;

        while (pages.next (page))
        {
            if (isStopping())
                return {};

            // A link begins with the first pages of its streams, together.
            if (ogg_page_bos (&page) && ! inHeaders)
            {
                if (++links > maxLinks)
                {
                    tooManyLinksFound = true;
                    return {};
                }

                frames += link.mostFrames();
                link = {};
            }

            inHeaders = ogg_page_bos (&page) != 0;
            link.add (page);
        }

        return frames + link.mostFrames();
    }

    const std::unique_ptr<juce::InputStream> input;
    const ShouldStop shouldStop;
    OggVorbis_File file {};
    bool opened = false;
    bool stopped = false;
    bool tooManyLinksFound = false;

    juce::int64 handedOut = 0;
    int currentLink = -1;
    int linksRead = 0;
};

//==============================================================================
OggVorbisSampleReader::OggVorbisSampleReader (std::unique_ptr<Decoder> d) : decoder (std::move (d)) {}

OggVorbisSampleReader::~OggVorbisSampleReader() = default;

std::unique_ptr<SampleFileReader> OggVorbisSampleReader::open (std::unique_ptr<juce::InputStream> input, juce::String& problem,
                                                               const ShouldStop& shouldStop)
{
    const auto fileSize = input->getTotalLength();
    input->setPosition (0);
    std::unique_ptr<OggVorbisSampleReader> reader (new OggVorbisSampleReader (std::make_unique<Decoder> (std::move (input), shouldStop)));
    auto& decoder = *reader->decoder;

    if (! decoder.open())
    {
        if (! decoder.stopped)
            problem = "The file is damaged, or not the Ogg-Vorbis file its name says.";

        return {};
    }

    const auto* info = ov_info (&decoder.file, -1);

    if (problem = SampleFileHeader::checkChannelsAndRate (info->channels, (double) info->rate); problem.isNotEmpty())
        return {};

    const auto frames = decoder.framesByPages();

    if (! frames.has_value())
    {
        if (decoder.tooManyLinksFound)
            problem = tooManyLinks();

        return {};
    }

    if (problem = SampleFileHeader::checkLength (*frames, mostFrames (fileSize)); problem.isNotEmpty())
        return {};

    // A row of no frames would look loaded and play nothing: a stream cut
    // inside its first audio page places none.
    if (*frames == 0)
    {
        problem = cutShort;
        return {};
    }

    reader->numChannels = info->channels;
    reader->sampleRate = (double) info->rate;
    reader->lengthInFrames = *frames;
    return reader;
}

int OggVorbisSampleReader::readNext (juce::AudioBuffer<float>& destination, int startFrame, int numFrames)
{
    auto& d = *decoder;
    const auto wanted = (int) std::min<juce::int64> (numFrames, lengthInFrames - d.handedOut);
    int done = 0;

    while (done < wanted)
    {
        float** channels = nullptr;
        int link = 0;
        const auto got = ov_read_float (&d.file, &channels, wanted - done, &link);

        // A hole (a page lost) is skipped, as a player skips it; the end of
        // the stream, or a link that is no Vorbis, ends the audio.
        if (got == OV_HOLE)
            continue;

        if (got <= 0)
            break;

        // The frames of one link at a time: a new link is held to the first
        // before any of its frames are kept.
        if (link != d.currentLink)
        {
            const auto* info = ov_info (&d.file, -1);

            if (++d.linksRead > maxLinks)
            {
                problem = tooManyLinks();
                return -1;
            }

            if (info->channels != numChannels || info->rate != (long) sampleRate)
            {
                problem = whyLinksDiffer (numChannels, (long) sampleRate, info->channels, info->rate);
                return -1;
            }

            d.currentLink = link;
        }

        const auto count = (int) got;
        destination.copyFrom (0, startFrame + done, channels[0], count);
        destination.copyFrom (1, startFrame + done, channels[numChannels > 1 ? 1 : 0], count);
        done += count;
        d.handedOut += count;
    }

    if (d.stopped)
    {
        problem.clear();
        return -1;
    }

    // A row of no frames would look loaded and play nothing.
    if (done < wanted && d.handedOut == 0)
    {
        problem = cutShort;
        return -1;
    }

    return done;
}

juce::int64 OggVorbisSampleReader::mostFrames (juce::int64 streamBytes)
{
    return (std::max<juce::int64> (streamBytes, 0) + 1) * 4096;
}

} // namespace vxm

#include "engine/samplefiles/OggVorbisSampleReader.h"

#include "engine/samplefiles/SampleFileHeader.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstring>
#include <limits>
#include <optional>

namespace vxm
{
namespace
{
/** A page carries at most 255 packets, each of at most 4096 frames. */
constexpr juce::int64 mostFramesOnAPage = 255 * 4096;

/** The largest header packets read, from what real files carry. The comment
    packet holds the tags and any pictures, base64-encoded (a third larger
    than the picture): cover art runs to a few MB, so 16 MiB takes a picture
    of 12 MB. The identification packet is 30 bytes, and the setup packet
    (the codebooks) some 3 to 40 kB as encoders write it: 1 MiB is far past
    either. */
constexpr int mostCommentBytes = 16 << 20;
constexpr int mostOtherHeaderBytes = 1 << 20;

/** Bytes before the first page that are skipped, as vorbisfile skipped
    them: past that the file is no Ogg, and is not searched to its end. */
constexpr juce::int64 mostBytesBeforeTheFirstPage = 1 << 16;

const juce::String cutShort = "The file holds no complete audio: it is cut short, or empty.";

juce::String tooManyLinks()
{
    return "The file joins over " + juce::String (OggVorbisSampleReader::maxLinks)
           + " Ogg Vorbis streams, more than can be read; re-save it as a single stream to load it.";
}

juce::String headerTooLarge (int packet)
{
    if (packet == 1)
        return "The file's tags and pictures take over " + juce::String (mostCommentBytes >> 20)
               + " MB, more than can be read; re-save it with smaller pictures to load it.";

    return "The file is damaged: a Vorbis header takes over " + juce::String (mostOtherHeaderBytes >> 20) + " MB.";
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

// The Decoder's parts. Not in the anonymous namespace: the Decoder, a type
// the reader's header names, holds them.
namespace oggvorbis
{
/** The whole pages of a stream from a place on, as libogg finds them: each
    held to its checksum, the bytes between them skipped. */
class OggPages
{
public:
    OggPages (juce::InputStream& source, juce::int64 from, const std::function<bool()>& stopping)
        : input (source), isStopping (stopping)
    {
        ogg_sync_init (&sync);
        input.setPosition (from);
    }

    ~OggPages() { ogg_sync_clear (&sync); }

    /** The next page; false at the end of the stream, when asked to stop, or
        when more than `mostSkipped` bytes come before it. */
    bool next (ogg_page& page, juce::int64 mostSkipped = std::numeric_limits<juce::int64>::max())
    {
        juce::int64 skipped = 0;

        for (;;)
        {
            const auto found = ogg_sync_pageseek (&sync, &page);

            if (found > 0)
                return true;

            if (found < 0)
            {
                skipped -= found;

                if (skipped > mostSkipped)
                    return false;

                continue;
            }

            if (isStopping())
                return false;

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
    const std::function<bool()>& isStopping;
    ogg_sync_state sync;
};

/** Where each link of a file begins, and which pages are its Vorbis
    stream's, its header packets held to their bounds as their pages come:
    read the same way by the pass that measures the file and the one that
    decodes it, so that the two agree.

    A link begins at a page that starts with a Vorbis identification header:
    the first page of a new run of first pages, whatever its serial number
    (a tool that joins files end to end keeps each file's, and two may be
    the same), or a page of the link's own stream (a link joined without its
    first page marked). Its headers are decoded from its own packets, never
    the link's before it. */
class LinkWalk
{
public:
    enum class Place
    {
        elsewhere,      // another stream's, or a first page before the first link
        beginsLink,     // the first page of a link's Vorbis stream
        inLink,         // a later page of it
        headerTooLarge, // it makes a header packet larger than real files carry
        notVorbis,      // the file's first pages held no Vorbis stream
    };

    /** The most bytes skipped before the next page: until the first link
        begins, as few as vorbisfile skipped before a file's first page, so
        that a file of no Ogg pages is not searched to its end. */
    juce::int64 mostBytesBeforeNextPage() const
    {
        return linkSerial.has_value() ? std::numeric_limits<juce::int64>::max() : mostBytesBeforeTheFirstPage;
    }

    Place place (const ogg_page& page)
    {
        const auto first = ogg_page_bos (&page) != 0;
        const auto serial = ogg_page_serialno (&page);
        const auto identifies = ! ogg_page_continued (&page) && page.body_len >= 7 && std::memcmp (page.body, "\x01vorbis", 7) == 0;
        auto where = Place::elsewhere;

        if (identifies && (! linkSerial.has_value() || (first ? ! inFirstPages : serial == *linkSerial)))
        {
            linkSerial = serial;
            inFirstPages = first;
            headerPacketsEnded = 0;
            packetBytes = 0;
            inPacket = false;
            where = Place::beginsLink;
        }
        else if (linkSerial.has_value() && serial == *linkSerial)
        {
            where = Place::inLink;
        }
        else if (! linkSerial.has_value() && ! first)
        {
            return Place::notVorbis;
        }

        inFirstPages = inFirstPages && first;

        if (where != Place::elsewhere && headerPacketsEnded < 3 && ! headersFit (page))
            return Place::headerTooLarge;

        return where;
    }

    /** The header packet, from 0, that `place` last found too large. */
    int packetTooLarge() const { return headerPacketsEnded; }

private:
    /** The link's header packets as libogg gathers them from the page: each
        packet's bytes counted before the page is handed over, so none larger
        than its bound is ever gathered. */
    bool headersFit (const ogg_page& page)
    {
        const auto* lacing = page.header + 27;
        const int segments = page.header[26];
        int i = 0;

        // A page continuing no packet in progress: libogg drops the segments
        // of the packet it ends.
        if (ogg_page_continued (&page) && ! inPacket)
            while (i < segments && lacing[i++] == 255)
                ;

        for (; i < segments && headerPacketsEnded < 3; ++i)
        {
            packetBytes += lacing[i];

            if (packetBytes > (headerPacketsEnded == 1 ? mostCommentBytes : mostOtherHeaderBytes))
                return false;

            inPacket = lacing[i] == 255;

            if (! inPacket)
            {
                ++headerPacketsEnded;
                packetBytes = 0;
            }
        }

        return true;
    }

    std::optional<int> linkSerial;
    bool inFirstPages = false;
    int headerPacketsEnded = 0;
    juce::int64 packetBytes = 0;
    bool inPacket = false;
};

/** The frames the pages of one link place its audio in: from its first
    audio page (less what that page itself may carry) to its last. */
struct LinkFrames
{
    void add (const ogg_page& page)
    {
        const auto granule = (juce::int64) ogg_page_granulepos (&page);

        if (granule <= 0)
            return;

        if (firstGranule < 0)
            firstGranule = granule;

        lastGranule = granule;
    }

    juce::int64 mostFrames() const
    {
        if (firstGranule <= 0 || lastGranule < firstGranule)
            return 0;

        // Past any sum of lengths the cache could take, without wrapping.
        return std::min (lastGranule - firstGranule, juce::int64 { 1 } << 40) + std::min (firstGranule, mostFramesOnAPage);
    }

    juce::int64 firstGranule = -1, lastGranule = -1;
};
} // namespace oggvorbis

//==============================================================================
/** libvorbis fed the pages of one link at a time, as LinkWalk finds them: a
    link's headers are let go when the next begins. */
struct OggVorbisSampleReader::Decoder
{
    Decoder (std::unique_ptr<juce::InputStream> source, const ShouldStop& stop) : input (std::move (source)), shouldStop (stop)
    {
        ogg_stream_init (&stream, 0);
        vorbis_info_init (&info);
        vorbis_comment_init (&comment);
    }

    ~Decoder()
    {
        endLink();
        ogg_stream_clear (&stream);
    }

    /** Reads the first link's headers; false when there are none, or they
        are no Vorbis headers (or larger than real files carry: why in
        `refusal`), or it was stopped. */
    bool openFirstLink()
    {
        pages.emplace (*input, 0, stopping);

        while (headersRead < 3)
            if (nextPage() != Step::page || ! takeHeaders())
                return false;

        firstChannels = info.channels;
        firstRate = info.rate;
        return true;
    }

    /** The next frames of the audio, at most `most`, in `pcm`: how many; 0
        at the end of the audio (where the pages end, or a link's headers are
        no Vorbis ones) or when stopped; -1 when a link cannot follow the
        first, with why in `refusal`. The frames are let go by `framesUsed`. */
    int nextFrames (float**& pcm, int most)
    {
        for (;;)
        {
            if (headersRead == 3 && ! decoding && ! startDecoding())
            {
                ended = true;
                return 0;
            }

            if (decoding)
            {
                if (const auto ready = vorbis_synthesis_pcmout (&dsp, &pcm); ready > 0)
                    return std::min (ready, most);

                ogg_packet packet;

                // A hole (a page lost) is skipped, as a player skips it; a
                // packet that is no audio is left out.
                if (const auto got = ogg_stream_packetout (&stream, &packet); got != 0)
                {
                    if (got > 0 && vorbis_synthesis (&block, &packet) == 0)
                        vorbis_synthesis_blockin (&dsp, &block);

                    continue;
                }
            }

            if (ended)
                return 0;

            switch (nextPage())
            {
                case Step::page: break;
                case Step::end: ended = true; return 0;
                case Step::refused: return -1;
            }

            if (headersRead == 3)
                continue;

            if (! takeHeaders())
            {
                ended = true;
                return 0;
            }

            // A new link is held to the first before any of its frames are kept.
            if (headersRead == 3)
            {
                if (linksBegun > maxLinks)
                {
                    refusal = tooManyLinks();
                    return -1;
                }

                if (info.channels != firstChannels || info.rate != firstRate)
                {
                    refusal = whyLinksDiffer (firstChannels, firstRate, info.channels, info.rate);
                    return -1;
                }
            }
        }
    }

    void framesUsed (int frames) { vorbis_synthesis_read (&dsp, frames); }

    /** The frames the pages place the audio in, link by link, read from the
        first page to the last before the decoding begins, so that what the
        file holds is bounded before any of it is gathered; nothing when the
        file joins more links than can be read or a header packet is larger
        than real files carry (why in `refusal`), or it was stopped. None
        when the file's first pages are no Vorbis stream's. */
    std::optional<juce::int64> framesOfEveryLink()
    {
        oggvorbis::OggPages everyPage (*input, 0, stopping);
        oggvorbis::LinkWalk links;
        oggvorbis::LinkFrames link;
        ogg_page page;
        juce::int64 total = 0;
        int count = 0;

        for (;;)
        {
            // The end of the pages; or of the first ones, a file of no Vorbis
            // stream, which the decoder refuses.
            if (! everyPage.next (page, links.mostBytesBeforeNextPage()))
                break;

            switch (links.place (page))
            {
                case oggvorbis::LinkWalk::Place::notVorbis:
                    return 0;

                case oggvorbis::LinkWalk::Place::headerTooLarge:
                    refusal = headerTooLarge (links.packetTooLarge());
                    return {};

                case oggvorbis::LinkWalk::Place::beginsLink:
                    if (++count > maxLinks)
                    {
                        refusal = tooManyLinks();
                        return {};
                    }

                    total += link.mostFrames();
                    link = {};
                    link.add (page);
                    break;

                case oggvorbis::LinkWalk::Place::inLink:
                    link.add (page);
                    break;

                case oggvorbis::LinkWalk::Place::elsewhere:
                    break;
            }
        }

        if (isStopping())
            return {};

        return total + link.mostFrames();
    }

    /** Whether the loader has asked to stop: once it has, every read ends. */
    bool isStopping()
    {
        stopped = stopped || (shouldStop != nullptr && shouldStop());
        return stopped;
    }

    const std::unique_ptr<juce::InputStream> input;
    const ShouldStop shouldStop;
    const std::function<bool()> stopping = [this] { return isStopping(); };
    bool stopped = false;
    juce::String refusal;

    vorbis_info info;
    int firstChannels = 0;
    long firstRate = 0;
    juce::int64 handedOut = 0;

private:
    enum class Step
    {
        page,
        end,
        refused,
    };

    /** Hands the next page of the link being read to its stream, beginning
        the next link where one begins; the end where the pages end, or a link
        begins before the one before it had all its headers. */
    Step nextPage()
    {
        ogg_page page;

        for (;;)
        {
            if (! pages->next (page, walk.mostBytesBeforeNextPage()))
                return Step::end;

            switch (walk.place (page))
            {
                case oggvorbis::LinkWalk::Place::headerTooLarge:
                    refusal = headerTooLarge (walk.packetTooLarge());
                    return Step::refused;

                case oggvorbis::LinkWalk::Place::notVorbis:
                    return Step::end;

                case oggvorbis::LinkWalk::Place::elsewhere:
                    continue;

                case oggvorbis::LinkWalk::Place::beginsLink:
                    if (linksBegun > 0 && headersRead < 3)
                        return Step::end;

                    beginLink (ogg_page_serialno (&page));
                    break;

                case oggvorbis::LinkWalk::Place::inLink:
                    break;
            }

            ogg_stream_pagein (&stream, &page);
            return Step::page;
        }
    }

    /** Takes the header packets the link's stream holds; false when they are
        no Vorbis headers. */
    bool takeHeaders()
    {
        ogg_packet packet;

        while (headersRead < 3)
        {
            const auto got = ogg_stream_packetout (&stream, &packet);

            if (got == 0)
                return true;

            // The link's first packet, where LinkWalk began it, also on a page
            // not marked as a stream's first.
            packet.b_o_s = headersRead == 0 ? 1 : 0;

            if (got < 0 || vorbis_synthesis_headerin (&info, &comment, &packet) != 0)
                return false;

            ++headersRead;
        }

        // What the comments hold is not used; a picture among them can take MBs.
        vorbis_comment_clear (&comment);
        vorbis_comment_init (&comment);
        return true;
    }

    /** Sets up the link's synthesis, as its first audio is wanted (so that
        a file refused on opening costs none); false when its headers give
        none. */
    bool startDecoding()
    {
        if (vorbis_synthesis_init (&dsp, &info) != 0)
            return false;

        if (vorbis_block_init (&dsp, &block) != 0)
        {
            vorbis_dsp_clear (&dsp);
            return false;
        }

        decoding = true;
        return true;
    }

    void beginLink (int serial)
    {
        endLink();
        vorbis_info_init (&info);
        vorbis_comment_init (&comment);
        ogg_stream_reset_serialno (&stream, serial);
        headersRead = 0;
        ++linksBegun;
    }

    void endLink()
    {
        if (decoding)
        {
            vorbis_block_clear (&block);
            vorbis_dsp_clear (&dsp);
            decoding = false;
        }

        vorbis_comment_clear (&comment);
        vorbis_info_clear (&info);
    }

    std::optional<oggvorbis::OggPages> pages;
    oggvorbis::LinkWalk walk;
    ogg_stream_state stream;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    int headersRead = 0; // of the link being read
    int linksBegun = 0;
    bool decoding = false;
    bool ended = false;
};

//==============================================================================
OggVorbisSampleReader::OggVorbisSampleReader (std::unique_ptr<Decoder> d) : decoder (std::move (d)) {}

OggVorbisSampleReader::~OggVorbisSampleReader() = default;

std::unique_ptr<SampleFileReader> OggVorbisSampleReader::open (std::unique_ptr<juce::InputStream> input, juce::String& problem,
                                                               const ShouldStop& shouldStop)
{
    const auto fileSize = input->getTotalLength();
    std::unique_ptr<OggVorbisSampleReader> reader (new OggVorbisSampleReader (std::make_unique<Decoder> (std::move (input), shouldStop)));
    auto& decoder = *reader->decoder;

    const auto frames = decoder.framesOfEveryLink();

    if (! frames.has_value())
    {
        if (! decoder.stopped)
            problem = decoder.refusal;

        return {};
    }

    if (! decoder.openFirstLink())
    {
        if (! decoder.stopped)
            problem = decoder.refusal.isNotEmpty() ? decoder.refusal : "The file is damaged, or not the Ogg-Vorbis file its name says.";

        return {};
    }

    if (problem = SampleFileHeader::checkChannelsAndRate (decoder.firstChannels, (double) decoder.firstRate); problem.isNotEmpty())
        return {};

    if (problem = SampleFileHeader::checkLength (*frames, mostFrames (fileSize)); problem.isNotEmpty())
        return {};

    // A row of no frames would look loaded and play nothing: a stream cut
    // inside its first audio page places none.
    if (*frames == 0)
    {
        problem = cutShort;
        return {};
    }

    reader->numChannels = decoder.firstChannels;
    reader->sampleRate = (double) decoder.firstRate;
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
        const auto got = d.nextFrames (channels, wanted - done);

        if (got < 0)
        {
            problem = d.refusal;
            return -1;
        }

        if (got == 0)
            break;

        destination.copyFrom (0, startFrame + done, channels[0], got);
        destination.copyFrom (1, startFrame + done, channels[numChannels > 1 ? 1 : 0], got);
        d.framesUsed (got);
        done += got;
        d.handedOut += got;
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

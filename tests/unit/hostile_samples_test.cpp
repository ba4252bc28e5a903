// Sample files shaped to make a header check and the reader behind it
// disagree, each loaded through the sample cache as a row loads it: refused
// with the reason the row shows, or loaded with exactly the audio it holds.

#include "engine/SampleCache.h"
#include "engine/SampleFileHeader.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/SampleFileBytes.h"
#include "tests/common/SampleFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
[[maybe_unused]] auto* const messageLoop = ::testing::AddGlobalTestEnvironment (new vxmtest::MessageLoopEnvironment);

using namespace vxmtest::sampleBytes;

class HostileSamplesTest : public ::testing::Test
{
protected:
    /** A real file of the format, 4000 frames of `noise`, as its bytes. */
    Bytes realFile (vxmtest::SampleFormat format)
    {
        const auto file = folder.file ("real" + vxmtest::extensionOf (format));
        EXPECT_TRUE (vxmtest::writeSampleFile (file, format, noise, 44100.0));
        return fileBytes (file);
    }

    struct Outcome
    {
        juce::String message; // why it was refused; empty when it loaded
        juce::AudioBuffer<float> audio;
    };

    /** Loads the bytes as a row does, through a cache of its own. */
    Outcome load (const Bytes& bytes, const juce::String& extension)
    {
        const auto file = folder.file ("hostile" + juce::String (++count) + extension);
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        const auto id = vxm::SampleCache::getSampleId (file.getFullPathName());

        vxm::SampleCache cache;
        cache.loadFile (file.getFullPathName());
        bool failed = false;
        const auto data = cache.getAudioData (id);
        EXPECT_TRUE (vxmtest::waitFor ([&] { return data->ready.load() || (failed = cache.takeFailedIds().count (id) > 0); }));

        if (failed)
            return { cache.getFailureMessage (id).isNotEmpty() ? cache.getFailureMessage (id) : "(no reason given)" };

        return { {}, data->buffer };
    }

    const juce::AudioBuffer<float> noise = vxmtest::makeNoise (1, 4000);
    vxmtest::ScratchFolder folder;
    int count = 0;
};

//==============================================================================
TEST_F (HostileSamplesTest, EveryShapeIsRefusedWithItsReasonOrLoadsWhatItHolds)
{
    const auto audio = ramp16 (32);
    const auto aiffAudio = ramp16 (32, true);
    const auto long16 = ramp16 (4800);
    const auto fmt = wavChunk ("fmt ", fmtBody (1, 1, 44100, 16));
    const auto flac = realFile (vxmtest::SampleFormat::flac16);
    const auto flacAudio = pcm16 (noise);
    const auto ogg = realFile (vxmtest::SampleFormat::oggVorbis);

    // FLAC's STREAMINFO total-samples field (36 bits from byte 21) set to 2^28.
    auto flacClaiming = flac;
    flacClaiming[21] = (char) (flacClaiming[21] & 0xf0);
    flacClaiming.replace (22, 4, be32 (1u << 28));

    // STREAMINFO alone, marked the last block: no frames follow it.
    auto flacHeaderOnly = flac.substr (0, streamInfoEnd);
    flacHeaderOnly[4] = (char) (flacHeaderOnly[4] | 0x80);

    // STREAMINFO's smallest block (bytes 8-9) one frame larger than its largest (10-11).
    auto flacBlocksCrossed = flac;
    flacBlocksCrossed.replace (8, 2, be16 ((juce::uint32) (((juce::uint8) flac[10] << 8 | (juce::uint8) flac[11]) + 1)));

    // An RF64 JUNK chunk whose size, all ones, sends the reader to the ds64
    // table, which gives it far more than the file holds.
    const auto junkChunks = fmt + "JUNK" + le32 (0xffffffffu) + Bytes (16, '\0') + wavChunk ("data", audio);
    const auto junkPastTheEnd = rf64 (4 + 8 + 28 + 12 + junkChunks.size(), audio.size(), junkChunks,
                                      "JUNK" + le64 (juce::uint64 { 1 } << 40));

    // A picture block of its true size whose picture claims 16 MB.
    const auto lyingPicture = pictureBody (1u << 24, Bytes (16, '\0'));
    const auto oddList = "INFOISFT" + le32 (1) + "x";

    // As many chunks before the audio as are walked, and FLAC metadata blocks.
    Bytes manyChunks;
    for (int i = 0; i < 10000; ++i)
        manyChunks += wavChunk ("JUNK", {});
    auto flacManyBlocks = flac.substr (0, streamInfoEnd);
    flacManyBlocks[4] = (char) (flacManyBlocks[4] & 0x7f);
    for (int i = 0; i < 10000; ++i)
        flacManyBlocks += "\x01" + be24 (0);
    flacManyBlocks += "\x81" + be24 (0) + flac.substr (streamInfoEnd);

    struct Case
    {
        const char* shape;
        const char* extension;
        Bytes bytes;
        const char* reason; // a part of the refusal, or nullptr when the file loads
        Bytes heard = {};   // when it loads: the 16-bit mono frames it plays
    };

    const Case cases[] = {
        // Chunk walks that once differed from the reader's.
        { "fmt header starting one byte before a RIFF size of 5", ".wav",
          riff (faultingFmt() + wavChunk ("data", audio), 5), "no format header" },
        { "RF64 whose ds64 RIFF size is -16, faulting fmt", ".wav",
          rf64 ((juce::uint64) -16, audio.size(), faultingFmt() + wavChunk ("data", audio)), "sample rate" },
        { "RF64 whose ds64 RIFF size is INT64_MAX", ".wav",
          rf64 ((juce::uint64) std::numeric_limits<juce::int64>::max(), audio.size(), fmt + wavChunk ("data", audio, 0xffffffffu)),
          nullptr, audio },
        { "RF64 without its ds64 chunk", ".wav", "RF64" + le32 (0xffffffffu) + "WAVE" + fmt + wavChunk ("data", audio),
          "damaged" },
        // Sizes past the end of the file: the audio there is, no more.
        { "RF64 whose ds64 data size is INT64_MAX", ".wav",
          rf64 (100, (juce::uint64) std::numeric_limits<juce::int64>::max(), fmt + wavChunk ("data", audio, 0xffffffffu)),
          nullptr, audio },
        { "WAV whose data chunk claims 0.9 GB", ".wav", riff (fmt + wavChunk ("data", audio, 0x38000000u)), nullptr, audio },
        { "WAV streamed with its sizes left at all ones, and a byte of a frame after the last", ".wav",
          riff (fmt + "data" + le32 (0xffffffffu) + long16 + Bytes (1, '\x7f'), 0xffffffffu), nullptr, long16 },
        { "AIFF whose COMM claims more frames than SSND holds", ".aiff",
          form ("AIFF", commChunk (1u << 28) + ssndChunk (aiffAudio)), "claims more" },
        { "FLAC of 4000 frames whose STREAMINFO claims 2^28", ".flac", flacClaiming, "claims more" },
        // Legal files that once loaded wrongly or not at all.
        { "WAV with data before fmt", ".wav", riff (wavChunk ("data", audio) + fmt), nullptr, audio },
        { "WAV with RIFF size 0, as a recorder that never finished leaves it", ".wav",
          riff (fmt + wavChunk ("data", audio), 0), nullptr, audio },
        { "WAV with an odd LIST chunk written without its pad byte", ".wav",
          riff (fmt + "LIST" + le32 ((juce::uint32) oddList.size()) + oddList + wavChunk ("data", long16)), nullptr, long16 },
        { "WAV with an odd LIST chunk and its pad byte", ".wav",
          riff (fmt + wavChunk ("LIST", oddList) + wavChunk ("data", long16)), nullptr, long16 },
        { "AIFF with a negative FORM size", ".aiff", form ("AIFF", commChunk (32) + ssndChunk (aiffAudio), 0xfffffff0u), nullptr, audio },
        { "AIFF-C of little-endian samples", ".aif",
          form ("AIFC", commChunk (32, "sowt") + ssndChunk (audio)),
          nullptr, audio },
        { "AIFF with 65,535 markers before its audio", ".aiff",
          form ("AIFF", aiffChunk ("MARK", be16 (0xffff) + Bytes (65535 * 8, '\0')) + commChunk (32) + ssndChunk (aiffAudio)),
          nullptr, audio },
        { "FLAC whose picture claims 2^24 bytes inside a block of its true size", ".flac",
          withFlacBlock (flac, 6, (juce::uint32) lyingPicture.size(), lyingPicture), nullptr, flacAudio },
        // Refusals that once gave no reason, or the wrong one.
        { "WAV named .mp3", ".mp3", riff (fmt + wavChunk ("data", audio)), "Only WAV, AIFF, FLAC and Ogg Vorbis" },
        { "AIFF named .wav", ".wav", form ("AIFF", commChunk (32) + ssndChunk (aiffAudio)), "not a WAV" },
        { "mu-law WAV", ".wav", riff (wavChunk ("fmt ", fmtBody (7, 1, 8000, 8)) + wavChunk ("data", Bytes (32, '\x7f'))), "mu-law" },
        { "64-bit float WAV", ".wav", riff (wavChunk ("fmt ", fmtBody (3, 1, 44100, 64)) + wavChunk ("data", Bytes (64, '\0'))),
          "64-bit" },
        { "IMA4 AIFF-C", ".aif", form ("AIFC", commChunk (32, "ima4") + ssndChunk (audio)), "\"ima4\"" },
        { "WAV with no data chunk", ".wav", riff (fmt), "The file holds no audio." },
        { "WAV with 10,000 chunks before its audio", ".wav", riff (fmt + manyChunks + wavChunk ("data", audio)),
          "over 10000 chunks before its audio" },
        { "FLAC with 10,000 metadata blocks", ".flac", flacManyBlocks, "over 10000 metadata blocks" },
        { "RF64 whose ds64 table gives its JUNK chunk 2^40 bytes, before the data", ".wav", junkPastTheEnd,
          "damaged: its \"JUNK\" chunk runs past the end of the file" },
        { "truncated Ogg Vorbis", ".ogg", ogg.substr (0, 40), "damaged" },
        { "FLAC cut after its magic", ".flac", flac.substr (0, 6), "damaged" },
        // Files that once loaded as no frames, or as silence.
        { "WAVE_FORMAT_EXTENSIBLE of 0 frames", ".wav", riff (extensibleFmt() + wavChunk ("data", {})),
          "no audio: its audio chunk is empty" },
        { "AIFF of 0 frames", ".aiff", form ("AIFF", commChunk (0) + ssndChunk ({})), "no audio: its audio chunk is empty" },
        { "Ogg Vorbis cut in the middle of its first audio page", ".ogg",
          ogg.substr (0, (oggPage (ogg, 2) + oggPage (ogg, 3)) / 2), "no complete audio: it is cut short" },
        { "FLAC of only its STREAMINFO", ".flac", flacHeaderOnly, "no audio: it ends after its header" },
        { "FLAC whose padding claims 16 MB past the end", ".flac", withFlacBlock (flac, 1, 0xffffffu, Bytes (64, '\0')),
          "damaged: its padding block runs past the end of the file" },
        { "FLAC whose picture block claims 2^24 bytes", ".flac",
          withFlacBlock (flac, 6, 0xffffffu, lyingPicture),
          "damaged: its picture block runs past the end of the file" },
        { "FLAC whose smallest block is larger than its largest", ".flac", flacBlocksCrossed,
          "smallest block (" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shape);
        const auto outcome = load (c.bytes, c.extension);

        if (c.reason == nullptr)
        {
            // Every frame it holds, from the first, each where it belongs.
            EXPECT_EQ (outcome.message, juce::String());
            const auto frames = (int) c.heard.size() / 2;
            EXPECT_EQ (outcome.audio.getNumSamples(), frames);
            if (outcome.audio.getNumSamples() != frames)
                continue;

            float worst = 0.0f, level = 0.0f;
            for (int i = 0; i < frames; ++i)
            {
                const auto expected = (float) (juce::int16) ((juce::uint8) c.heard[(size_t) (2 * i)]
                                                             | (juce::uint8) c.heard[(size_t) (2 * i + 1)] << 8) / 32768.0f;
                worst = std::max (worst, std::abs (outcome.audio.getSample (0, i) - expected));
                level += expected * expected;
            }
            EXPECT_EQ (worst, 0.0f);
            EXPECT_NEAR (outcome.audio.getRMSLevel (0, 0, frames), std::sqrt (level / (float) frames), 1.0e-5f);
        }
        else
        {
            EXPECT_TRUE (outcome.message.contains (c.reason))
                << outcome.message << " (loaded " << outcome.audio.getNumSamples() << " frames)";
        }
    }
}

/** Counts the bytes a reader takes from the stream beneath it. */
struct CountingStream final : juce::InputStream
{
    explicit CountingStream (const Bytes& bytes) : source (bytes.data(), bytes.size(), true) {}

    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return source.isExhausted(); }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition (juce::int64 position) override { return source.setPosition (position); }

    int read (void* destination, int size) override
    {
        const auto got = source.read (destination, size);
        *bytesRead += got;
        return got;
    }

    juce::MemoryInputStream source;
    std::shared_ptr<juce::int64> bytesRead = std::make_shared<juce::int64> (0);
};

TEST_F (HostileSamplesTest, OpeningAFileReadsItsFormatAndNotItsMarkersOrComments)
{
    // 65,535 markers and comments took seconds to walk; opening now reads
    // the format and the audio's position, whatever else the file holds.
    const auto audio = ramp16 (32);
    const std::pair<Bytes, std::shared_ptr<juce::AudioFormat>> files[] = {
        { form ("AIFF", aiffChunk ("MARK", be16 (0xffff) + Bytes (65535 * 8, '\0')) + commChunk (32) + ssndChunk (audio)), std::make_shared<juce::AiffAudioFormat>() },
        { form ("AIFF", aiffChunk ("COMT", be16 (0xffff) + Bytes (65535 * 8, '\0')) + commChunk (32) + ssndChunk (audio)),
          std::make_shared<juce::AiffAudioFormat>() },
        { riff (wavChunk ("LIST", "adtl" + Bytes (500000, '\0')) + wavChunk ("fmt ", fmtBody (1, 1, 44100, 16)) + wavChunk ("data", audio)),
          std::make_shared<juce::WavAudioFormat>() },
    };

    for (const auto& [bytes, format] : files)
    {
        auto stream = std::make_unique<CountingStream> (bytes);
        const auto bytesRead = stream->bytesRead;
        juce::String problem;

        const auto reader = vxm::SampleFileHeader::openReader (std::move (stream), *format, problem);
        ASSERT_NE (reader, nullptr) << problem;
        EXPECT_EQ (reader->lengthInSamples, 32);
        EXPECT_LT (*bytesRead, 256);
    }
}

} // namespace

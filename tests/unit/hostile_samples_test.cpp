// Sample files shaped to make a header check and the reader behind it
// disagree, each loaded through the sample cache as a row loads it: refused
// with the reason the row shows, or loaded with exactly the audio it holds.

#include "engine/SampleCache.h"
#include "engine/samplefiles/OggVorbisSampleReader.h"
#include "engine/samplefiles/SampleFileHeader.h"
#include "plugin/PluginProcessor.h"
#include "qlw/utility/Utf8Text.h"
#include "tests/common/CapturedLog.h"
#include "tests/common/HangGuard.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/NamesNotText.h"
#include "tests/common/SampleFileBytes.h"
#include "tests/common/SampleFiles.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <set>
#include <thread>

namespace
{
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using namespace vxmtest::sampleBytes;
using vxmtest::CapturedLog;
using vxmtest::HangGuard;

/** The audio as libvorbisfile's ov_read_float decodes the stream, link by
    link, each with its own headers where their serial numbers differ, in
    both channels of a buffer as the cache fills it (a mono link in each).
    Read as a stream, without seeking: opened for seeking, vorbisfile leaves
    out a link whose audio is all on one page. */
juce::AudioBuffer<float> decodedByVorbisfile (const Bytes& ogg)
{
    struct Source
    {
        const Bytes& bytes;
        size_t at = 0;
    } source { ogg };

    ov_callbacks callbacks {};
    callbacks.read_func = [] (void* destination, size_t size, size_t count, void* client) -> size_t
    {
        auto& from = *static_cast<Source*> (client);
        const auto bytes = std::min (size * count, from.bytes.size() - from.at);
        std::memcpy (destination, from.bytes.data() + from.at, bytes);
        from.at += bytes;
        return bytes / size;
    };

    OggVorbis_File file;
    if (ov_open_callbacks (&source, &file, nullptr, 0, callbacks) != 0)
        return {};

    std::vector<float> left, right;
    for (;;)
    {
        float** pcm = nullptr;
        int link = 0;
        const auto got = ov_read_float (&file, &pcm, 4096, &link);
        if (got == OV_HOLE)
            continue;
        if (got <= 0)
            break;

        left.insert (left.end(), pcm[0], pcm[0] + got);
        const auto* second = pcm[ov_info (&file, link)->channels > 1 ? 1 : 0];
        right.insert (right.end(), second, second + got);
    }
    ov_clear (&file);

    juce::AudioBuffer<float> audio (2, (int) left.size());
    audio.copyFrom (0, 0, left.data(), (int) left.size());
    audio.copyFrom (1, 0, right.data(), (int) right.size());
    return audio;
}

class HostileSamplesTest : public ::testing::Test
{
protected:
    /** A real file of the format, 4000 frames of `noise` unless given, as its bytes. */
    Bytes realFile (vxmtest::SampleFormat format, const juce::AudioBuffer<float>& audio, double rate = 44100.0)
    {
        const auto file = folder.file ("real" + vxmtest::extensionOf (format));
        EXPECT_TRUE (vxmtest::writeSampleFile (file, format, audio, rate));
        return fileBytes (file);
    }

    Bytes realFile (vxmtest::SampleFormat format) { return realFile (format, noise); }

    struct Outcome
    {
        juce::String message; // why it was refused; empty when it loaded
        juce::AudioBuffer<float> audio;
        int sampleRate = 0;
    };

    /** Loads the bytes as a row does, through a cache of its own. */
    Outcome load (const Bytes& bytes, const juce::String& extension)
    {
        const auto file = folder.file ("hostile" + juce::String (++count) + extension);
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return loadPath (file.getFullPathName());
    }

    /** Loads whatever the path names as a row does. A loader stuck on the
        path fails the wait, then is let go. */
    static Outcome loadPath (const juce::String& path)
    {
        const auto id = vxm::SampleCache::getSampleId (path);
        vxm::SampleCache cache;
        const vxmtest::PipeUnblocker unblocker (juce::File::createFileWithoutCheckingPath (path));

        cache.loadFile (path);
        bool failed = false;
        const auto data = cache.getAudioData (id);
        if (! vxmtest::waitFor ([&] { return data->ready.load() || (failed = cache.takeFailedIds().count (id) > 0); }, 30000))
            return { "(still loading after 30 s)" };

        if (failed)
            return { cache.getFailureMessage (id).isNotEmpty() ? cache.getFailureMessage (id) : "(no reason given)" };

        return { {}, data->buffer, data->sampleRate };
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

    // AIFF chunks of odd sizes written without their pad byte.
    const auto unpaddedAiffChunk = [] (const char* id, const Bytes& body)
    {
        return Bytes (id, 4) + be32 ((juce::uint32) body.size()) + body;
    };

    // A stereo FLAC of 48,000 frames, whose frames are made into what no decoder reads.
    const auto flacStereo = realFile (vxmtest::SampleFormat::flac16, vxmtest::makeNoise (2, 48000), 48000.0);

    // Streams that change shape partway: FLAC frames copied in from another
    // encode of the same length (four frames of 4096, the second half
    // replaced), and Ogg Vorbis streams joined end to end.
    const auto noise16k = vxmtest::makeNoise (2, 16384);
    const auto flacAt48k = realFile (vxmtest::SampleFormat::flac16, noise16k, 48000.0);
    const auto flacFrom = [&] (vxmtest::SampleFormat format, const juce::AudioBuffer<float>& audio, double rate)
    { return flacSplicedAt (flacAt48k, realFile (format, audio, rate), 2); };
    const auto monoNoise16k = vxmtest::makeNoise (1, 16384);
    const auto oggOf = [&] (int channels, double rate)
    { return realFile (vxmtest::SampleFormat::oggVorbis, vxmtest::makeTones (channels, 12000, rate), rate); };
    // Four frames of 4096 whose STREAMINFO claims ten, and does not give its
    // smallest frame: the length is what the frames hold.
    auto flacClaimingMoreThanItsFrames = realFile (vxmtest::SampleFormat::flac16, monoNoise16k, 44100.0);
    flacClaimingMoreThanItsFrames.replace (12, 3, be24 (0));
    flacClaimingMoreThanItsFrames[21] = (char) (flacClaimingMoreThanItsFrames[21] & 0xf0);
    flacClaimingMoreThanItsFrames.replace (22, 4, be32 (40960));

    // The same with no length at all, which the reader walks the frames for.
    auto flacOfNoLength = flacClaimingMoreThanItsFrames;
    flacOfNoLength.replace (22, 4, be32 (0));

    // Links of one shape, each a stream of its own serial, one past the most that are read.
    const auto oggLink = realFile (vxmtest::SampleFormat::oggVorbis, vxmtest::makeTones (1, 2000, 48000.0), 48000.0);
    Bytes oggOfTooManyLinks;
    for (juce::uint32 link = 1; link <= (juce::uint32) vxm::OggVorbisSampleReader::maxLinks + 1; ++link)
        oggOfTooManyLinks += withOggSerial (oggLink, link);

    // Links that share one serial number, as a tool that joins files byte by
    // byte leaves them: 0.02 s of stereo at 44.1 kHz, then a second at quality
    // 0 and 10 (codebooks of their own) or a mono second at 22.05 kHz. What
    // they decode to is what libvorbisfile decodes from the same links under
    // serials of their own.
    const auto shortStereo = vxmtest::makeTones (2, 882, 44100.0);
    const auto secondOfStereo = vxmtest::makeTones (2, 44100, 44100.0);
    const auto qualities = [&] (int secondSerial)
    { return oggVorbis (shortStereo, 44100.0, 0.0f, 1) + oggVorbis (secondOfStereo, 44100.0, 1.0f, secondSerial); };
    const auto qualitiesOfOneSerial = qualities (1);
    // The same with the second link's first page not marked as a stream's
    // first (bit 2 of the header type, byte 5).
    const auto secondLinkAt = oggVorbis (shortStereo, 44100.0, 0.0f, 1).size();
    const auto qualitiesOfOneSerialUnmarked =
        qualitiesOfOneSerial.substr (0, secondLinkAt)
        + withOggPageHeaders (qualitiesOfOneSerial.substr (secondLinkAt),
                              [] (unsigned char* header) { header[5] = (unsigned char) (header[5] & ~2); });
    const auto stereoThenMonoOfOneSerial =
        oggVorbis (shortStereo, 44100.0, 0.4f, 7) + oggVorbis (vxmtest::makeTones (1, 22050, 22050.0), 22050.0, 0.4f, 7);

    // Pictures among the comments: a large cover of real files, and one past
    // what is read; and a setup header past any encoder's.
    const auto tones = vxmtest::makeTones (2, 4800, 48000.0);
    const auto oggWithPicture = oggVorbis (tones, 48000.0, 0.4f, 1, 4 << 20);

    const juce::File findings (VEXMORE_SOURCE_DIR "/tests/fuzz/regressions/sample_file");
    const auto wildPointerFlac = fileBytes (findings.getChildFile ("flac-frames-turn-mono-no-length.flac"));

    struct Case
    {
        const char* shape;
        const char* extension;
        Bytes bytes;
        const char* reason; // the refusal, or nullptr when the file loads
        Bytes heard = {};   // when it loads: the 16-bit mono frames it plays
        juce::AudioBuffer<float> decoded = {}; // or, from a compressed file, both channels as a reference decoder gives them
    };

    const Case cases[] = {
        // Chunk walks that once differed from the reader's.
        { "fmt header starting one byte before a RIFF size of 5", ".wav",
          riff (faultingFmt() + wavChunk ("data", audio), 5), "The file has no format header." },
        { "RF64 whose ds64 RIFF size is -16, faulting fmt", ".wav",
          rf64 ((juce::uint64) -16, audio.size(), faultingFmt() + wavChunk ("data", audio)),
          "The file's sample rate is out of range." },
        { "RF64 whose ds64 RIFF size is INT64_MAX", ".wav",
          rf64 ((juce::uint64) std::numeric_limits<juce::int64>::max(), audio.size(), fmt + wavChunk ("data", audio, 0xffffffffu)),
          nullptr, audio },
        { "RF64 without its ds64 chunk", ".wav", "RF64" + le32 (0xffffffffu) + "WAVE" + fmt + wavChunk ("data", audio),
          "The file's format header is damaged." },
        // Sizes past the end of the file: the audio there is, no more.
        { "RF64 whose ds64 data size is INT64_MAX", ".wav",
          rf64 (100, (juce::uint64) std::numeric_limits<juce::int64>::max(), fmt + wavChunk ("data", audio, 0xffffffffu)),
          nullptr, audio },
        { "WAV whose data chunk claims 0.9 GB", ".wav", riff (fmt + wavChunk ("data", audio, 0x38000000u)), nullptr, audio },
        { "WAV streamed with its sizes left at all ones, and a byte of a frame after the last", ".wav",
          riff (fmt + "data" + le32 (0xffffffffu) + long16 + Bytes (1, '\x7f'), 0xffffffffu), nullptr, long16 },
        { "AIFF whose COMM claims more frames than SSND holds", ".aiff",
          form ("AIFF", commChunk (1u << 28) + ssndChunk (aiffAudio)), "The file claims more audio than it holds." },
        { "FLAC of 4000 frames whose STREAMINFO claims 2^28", ".flac", flacClaiming, "The file claims more audio than it holds." },
        { "FLAC whose STREAMINFO claims 40,960 frames and whose frames hold 16,384", ".flac", flacClaimingMoreThanItsFrames,
          nullptr, pcm16 (monoNoise16k) },
        { "FLAC of 16,384 frames whose STREAMINFO gives no length", ".flac", flacOfNoLength, nullptr, pcm16 (monoNoise16k) },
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
        // Extensions in any case, and AIFF-C by its own, read as the list of sample types says.
        { "AIFF-C named .aifc", ".aifc", form ("AIFC", commChunk (32, "sowt") + ssndChunk (audio)), nullptr, audio },
        { "AIFF-C named .AIFC", ".AIFC", form ("AIFC", commChunk (32, "sowt") + ssndChunk (audio)), nullptr, audio },
        { "WAV named .WAV", ".WAV", riff (fmt + wavChunk ("data", audio)), nullptr, audio },
        { "AIFF named .AIFF", ".AIFF", form ("AIFF", commChunk (32) + ssndChunk (aiffAudio)), nullptr, audio },
        { "FLAC named .FLAC", ".FLAC", flac, nullptr, flacAudio },
        { "AIFF with 65,535 markers before its audio", ".aiff",
          form ("AIFF", aiffChunk ("MARK", be16 (0xffff) + Bytes (65535 * 8, '\0')) + commChunk (32) + ssndChunk (aiffAudio)),
          nullptr, audio },
        { "FLAC whose picture claims 2^24 bytes inside a block of its true size", ".flac",
          withFlacBlock (flac, 6, (juce::uint32) lyingPicture.size(), lyingPicture), nullptr, flacAudio },
        { "FLAC with bytes between its metadata and its first frame, which the decoder skips", ".flac",
          flac.substr (0, flacFramesStart (flac)) + Bytes (37, '\x55') + flac.substr (flacFramesStart (flac)), nullptr, flacAudio },
        // Refusals that once gave no reason, or the wrong one.
        { "WAV named .mp3", ".mp3", riff (fmt + wavChunk ("data", audio)), "Only WAV, AIFF, FLAC and Ogg Vorbis files can be read." },
        { "WAV named .MP3", ".MP3", riff (fmt + wavChunk ("data", audio)), "Only WAV, AIFF, FLAC and Ogg Vorbis files can be read." },
        { "AIFF named .wav", ".wav", form ("AIFF", commChunk (32) + ssndChunk (aiffAudio)),
          "The file is damaged, or not a WAV file." },
        { "mu-law WAV", ".wav", riff (wavChunk ("fmt ", fmtBody (7, 1, 8000, 8)) + wavChunk ("data", Bytes (32, '\x7f'))),
          "The file's audio is encoded as mu-law, which cannot be read." },
        { "64-bit float WAV", ".wav", riff (wavChunk ("fmt ", fmtBody (3, 1, 44100, 64)) + wavChunk ("data", Bytes (64, '\0'))),
          "The file holds 64-bit floating-point audio, which cannot be read; 32-bit can." },
        { "IMA4 AIFF-C", ".aif", form ("AIFC", commChunk (32, "ima4") + ssndChunk (audio)),
          "The file's audio is encoded as \"ima4\", which cannot be read." },
        { "WAV with no data chunk", ".wav", riff (fmt), "The file holds no audio." },
        { "WAV with 10,000 chunks before its audio", ".wav", riff (fmt + manyChunks + wavChunk ("data", audio)),
          "The file has over 10000 chunks before its audio, more than can be read." },
        { "FLAC with 10,000 metadata blocks", ".flac", flacManyBlocks,
          "The file has over 10000 metadata blocks, more than can be read." },
        { "RF64 whose ds64 table gives its JUNK chunk 2^40 bytes, before the data", ".wav", junkPastTheEnd,
          "The file is damaged: its \"JUNK\" chunk runs past the end of the file." },
        { "truncated Ogg Vorbis", ".ogg", ogg.substr (0, 40), "The file is damaged, or not the Ogg-Vorbis file its name says." },
        { "FLAC cut after its magic", ".flac", flac.substr (0, 6), "The file's format header is damaged." },
        // Files that once loaded as no frames, or as silence.
        { "WAVE_FORMAT_EXTENSIBLE of 0 frames", ".wav", riff (extensibleFmt() + wavChunk ("data", {})),
          "The file holds no audio: its audio chunk is empty." },
        { "AIFF of 0 frames", ".aiff", form ("AIFF", commChunk (0) + ssndChunk ({})),
          "The file holds no audio: its audio chunk is empty." },
        { "Ogg Vorbis cut in the middle of its first audio page", ".ogg",
          ogg.substr (0, (oggPage (ogg, 2) + oggPage (ogg, 3)) / 2), "The file holds no complete audio: it is cut short, or empty." },
        { "FLAC of only its STREAMINFO", ".flac", flacHeaderOnly, "The file holds no audio: it ends after its header." },
        { "FLAC whose padding claims 16 MB past the end", ".flac", withFlacBlock (flac, 1, 0xffffffu, Bytes (64, '\0')),
          "The file is damaged: its padding block runs past the end of the file." },
        { "FLAC whose picture block claims 2^24 bytes", ".flac",
          withFlacBlock (flac, 6, 0xffffffu, lyingPicture),
          "The file is damaged: its picture block runs past the end of the file." },
        { "FLAC whose smallest block is larger than its largest", ".flac", flacBlocksCrossed,
          "The file's format header is damaged: its smallest block (4097 frames) is larger than its largest (4096)." },
        // Walks that once named chunks that are not there.
        { "AIFF whose odd-sized chunks carry no pad byte", ".aiff",
          form ("AIFF", unpaddedAiffChunk ("NAME", "abc") + unpaddedAiffChunk ("ANNO", "hello") + commChunk (32)
                            + ssndChunk (aiffAudio)),
          nullptr, audio },
        { "WAV whose walk lands on bytes that name no chunk", ".wav",
          riff (fmt + "\x01\x02\x03\x04" + le32 (0x10000) + audio),
          "The file is damaged: a chunk at byte 36 runs past the end of the file." },
        { "AIFF whose walk lands on bytes that name no chunk", ".aiff",
          form ("AIFF", commChunk (32) + Bytes (4, '\0') + be32 (0x7fffffff)),
          "The file is damaged: a chunk at byte 38 runs past the end of the file." },
        { "RF64 whose ds64 gives a RIFF size of 0", ".wav", rf64 (0, audio.size(), fmt + wavChunk ("data", audio)), nullptr, audio },
        // Frames no decoder reads behind a valid STREAMINFO, which once loaded as silence.
        { "FLAC whose frames are random bytes", ".flac", withFlacFramesOfRandomBytes (flacStereo, 3),
          "The file's audio could not be decoded." },
        { "FLAC whose frames are zeros", ".flac", withFlacFrames (flacStereo, [] (size_t, char) { return '\0'; }),
          "The file's audio could not be decoded." },
        { "FLAC whose frames have a bit flipped every 64 bytes", ".flac", withFlacFramesBitFlipped (flacStereo),
          "The file's audio could not be decoded." },
        { "FLAC whose frames are sync codes followed by garbage", ".flac", withFlacFramesOfSyncCodesAndRandomBytes (flacStereo, 3),
          "The file's audio could not be decoded." },
        // Streams whose later audio has another shape than the reader reports,
        // which once played as loud noise, at the wrong pitch, or crashed the host.
        { "FLAC whose STREAMINFO says 16-bit and whose later frames are 24-bit", ".flac",
          flacFrom (vxmtest::SampleFormat::flac24, noise16k, 48000.0), "The file's audio changes its format partway through." },
        { "FLAC of stereo frames, then mono ones", ".flac", flacFrom (vxmtest::SampleFormat::flac16, monoNoise16k, 48000.0),
          "The file's audio changes its format partway through." },
        { "FLAC of frames at 48 kHz, then at 44.1 kHz", ".flac", flacFrom (vxmtest::SampleFormat::flac16, noise16k, 44100.0),
          "The file's audio changes its format partway through." },
        { "FLAC of mono frames, then stereo ones", ".flac",
          flacSplicedAt (realFile (vxmtest::SampleFormat::flac16, monoNoise16k, 48000.0), flacAt48k, 2),
          "The file's audio changes its format partway through." },
        { "FLAC with no length whose frames turn mono (the fuzzer's wild pointer)", ".flac", wildPointerFlac,
          "The file's audio changes its format partway through." },
        { "Ogg Vorbis of a stereo stream, then a mono one", ".ogg", oggOf (2, 48000.0) + oggOf (1, 48000.0),
          "The file joins Ogg Vorbis streams of 2 channels and of 1 channel; re-save it as a single stream to load it." },
        { "Ogg Vorbis of a mono stream, then a stereo one", ".ogg", oggOf (1, 48000.0) + oggOf (2, 48000.0),
          "The file joins Ogg Vorbis streams of 1 channel and of 2 channels; re-save it as a single stream to load it." },
        { "Ogg Vorbis of a stream at 48 kHz, then one at 44.1 kHz", ".ogg", oggOf (2, 48000.0) + oggOf (2, 44100.0),
          "The file joins Ogg Vorbis streams at 48000 Hz and at 44100 Hz; re-save it as a single stream to load it." },
        { "Ogg Vorbis of a stereo stream at 48 kHz, then a mono one at 44.1 kHz", ".ogg", oggOf (2, 48000.0) + oggOf (1, 44100.0),
          "The file joins Ogg Vorbis streams of 2 channels at 48000 Hz and of 1 channel at 44100 Hz; re-save it as a single "
          "stream to load it." },
        // Links each of whose headers vorbisfile once kept, 95 kB a link, all at once.
        { "Ogg Vorbis joining 257 streams of one shape", ".ogg", oggOfTooManyLinks,
          "The file joins over 256 Ogg Vorbis streams, more than can be read; re-save it as a single stream to load it." },
        { "Ogg Vorbis of 0.02 s at quality 0, then 1 s at quality 10, under one serial number", ".ogg", qualitiesOfOneSerial,
          nullptr, {}, decodedByVorbisfile (qualities (2)) },
        { "Ogg Vorbis of 0.02 s at quality 0, then 1 s at quality 10 whose first page is not marked first, under one serial",
          ".ogg", qualitiesOfOneSerialUnmarked, nullptr, {}, decodedByVorbisfile (qualities (2)) },
        { "Ogg Vorbis of 0.02 s of stereo at 44.1 kHz, then 1 s of mono at 22.05 kHz, under one serial number", ".ogg",
          stereoThenMonoOfOneSerial,
          "The file joins Ogg Vorbis streams of 2 channels at 44100 Hz and of 1 channel at 22050 Hz; re-save it as a single "
          "stream to load it." },
        { "Ogg Vorbis whose comments hold a picture of 4 MB", ".ogg", oggWithPicture, nullptr, {}, decodedByVorbisfile (oggWithPicture) },
        { "Ogg Vorbis whose comments take over 16 MB", ".ogg", oggVorbis (tones, 48000.0, 0.4f, 1, (16 << 20) + 1),
          "The file's tags and pictures take over 16 MB, more than can be read; re-save it with smaller pictures to load it." },
        { "Ogg Vorbis whose setup header takes over 1 MB", ".ogg", oggVorbis (tones, 48000.0, 0.4f, 1, 0, 1 << 20),
          "The file is damaged: a Vorbis header takes over 1 MB." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shape);
        const auto outcome = load (c.bytes, c.extension);

        if (c.reason == nullptr && c.decoded.getNumSamples() > 0)
        {
            // Every frame as the reference decodes it, in both channels.
            EXPECT_EQ (outcome.message, juce::String());
            EXPECT_EQ (outcome.audio.getNumSamples(), c.decoded.getNumSamples());
            if (outcome.audio.getNumSamples() != c.decoded.getNumSamples())
                continue;

            for (int channel = 0; channel < 2; ++channel)
            {
                float worst = 0.0f;
                for (int i = 0; i < c.decoded.getNumSamples(); ++i)
                    worst = std::max (worst, std::abs (outcome.audio.getSample (channel, i) - c.decoded.getSample (channel, i)));
                EXPECT_LE (worst, 1.0e-6f) << "channel " << channel;
            }
        }
        else if (c.reason == nullptr)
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
            EXPECT_EQ (outcome.message, juce::String (c.reason)) << "(loaded " << outcome.audio.getNumSamples() << " frames)";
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
    using Decoder = vxm::SampleFileTypes::Decoder;
    const std::pair<Bytes, Decoder> files[] = {
        { form ("AIFF", aiffChunk ("MARK", be16 (0xffff) + Bytes (65535 * 8, '\0')) + commChunk (32) + ssndChunk (audio)), Decoder::aiff },
        { form ("AIFF", aiffChunk ("COMT", be16 (0xffff) + Bytes (65535 * 8, '\0')) + commChunk (32) + ssndChunk (audio)),
          Decoder::aiff },
        { riff (wavChunk ("LIST", "adtl" + Bytes (500000, '\0')) + wavChunk ("fmt ", fmtBody (1, 1, 44100, 16)) + wavChunk ("data", audio)),
          Decoder::wav },
    };

    for (const auto& [bytes, decoder] : files)
    {
        auto stream = std::make_unique<CountingStream> (bytes);
        const auto bytesRead = stream->bytesRead;
        juce::String problem;

        const auto reader = vxm::SampleFileHeader::openReader (std::move (stream), decoder, problem);
        ASSERT_NE (reader, nullptr) << problem;
        EXPECT_EQ (reader->lengthInFrames, 32);
        EXPECT_LT (*bytesRead, 256);
    }
}

TEST_F (HostileSamplesTest, AFlacThatDecodesFromSomeFrameOnLoadsWhole)
{
    // A damaged frame among good ones is no reason to refuse the file: the
    // decoder finds its way to the next, as a musician's player would.
    const auto stereo = vxmtest::makeNoise (2, 48000);
    const auto flac = realFile (vxmtest::SampleFormat::flac16, stereo, 48000.0);
    const auto framesStart = flacFramesStart (flac);
    ASSERT_LT (framesStart + 200, flac.size());

    const std::pair<const char*, size_t> damagedAt[] = {
        { "the first frame", framesStart + 100 },
        { "a frame in the middle", framesStart + (flac.size() - framesStart) / 2 },
    };

    for (const auto& [where, at] : damagedAt)
    {
        SCOPED_TRACE (where);
        auto bytes = flac;
        bytes[at] = (char) (bytes[at] ^ 0x10);
        const auto outcome = load (bytes, ".flac");
        EXPECT_EQ (outcome.message, juce::String());
        EXPECT_EQ (outcome.audio.getNumSamples(), 48000);
        EXPECT_GT (outcome.audio.getMagnitude (0, 40000, 8000), 0.1f) << "the frames after the damage are heard";
    }
}

TEST_F (HostileSamplesTest, AChainedOggOfOneShapeLoadsEveryLinkAtItsPitchAndLevel)
{
    // Streams joined end to end, as some tools save them: when every link
    // has the first one's channels and rate, the whole chain plays.
    constexpr double rate = 48000.0;
    constexpr int linkFrames = 24000;
    const auto sine = [] (double hertz, float decibels)
    {
        juce::AudioBuffer<float> audio (2, linkFrames);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < linkFrames; ++i)
                audio.setSample (channel, i,
                                 juce::Decibels::decibelsToGain (decibels)
                                     * (float) std::sin (juce::MathConstants<double>::twoPi * hertz * i / rate));
        return audio;
    };

    const auto chain = realFile (vxmtest::SampleFormat::oggVorbis, sine (440.0, -12.0f), rate)
                       + realFile (vxmtest::SampleFormat::oggVorbis, sine (660.0, -18.0f), rate);
    const auto outcome = load (chain, ".ogg");
    ASSERT_EQ (outcome.message, juce::String());
    EXPECT_EQ (outcome.sampleRate, 48000);
    EXPECT_NEAR (outcome.audio.getNumSamples(), 2 * linkFrames, 2048);

    // Each link away from its edges: its pitch from rising zero crossings,
    // its level as RMS in dBFS (a sine's RMS is 3 dB below its peak).
    const struct
    {
        const char* link;
        int start;
        double hertz;
        float decibels;
    } links[] = { { "first", 4000, 440.0, -12.0f }, { "second", linkFrames + 4000, 660.0, -18.0f } };
    constexpr int window = 16000;

    for (const auto& [link, start, hertz, decibels] : links)
    {
        SCOPED_TRACE (link);
        ASSERT_LE (start + window, outcome.audio.getNumSamples());

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto* frames = outcome.audio.getReadPointer (channel, start);
            int rising = 0;
            for (int i = 1; i < window; ++i)
                rising += frames[i - 1] < 0.0f && frames[i] >= 0.0f ? 1 : 0;

            EXPECT_NEAR (rising * rate / window, hertz, 4.0) << "channel " << channel;
            EXPECT_NEAR (juce::Decibels::gainToDecibels (outcome.audio.getRMSLevel (channel, start, window)), decibels - 3.01f, 0.5f)
                << "channel " << channel;
        }
    }
}

TEST_F (HostileSamplesTest, AChainedOggOfTheMostLinksLoadsEveryFrameOfEachLink)
{
    // Each link a stream of its own, as a tool that joins streams writes them.
    constexpr int linkFrames = 2000;
    const auto link = realFile (vxmtest::SampleFormat::oggVorbis, vxmtest::makeTones (1, linkFrames, 48000.0), 48000.0);
    Bytes chain;
    for (juce::uint32 serial = 1; serial <= (juce::uint32) vxm::OggVorbisSampleReader::maxLinks; ++serial)
        chain += withOggSerial (link, serial);

    const auto outcome = load (chain, ".ogg");
    ASSERT_EQ (outcome.message, juce::String());
    EXPECT_EQ (outcome.audio.getNumSamples(), vxm::OggVorbisSampleReader::maxLinks * linkFrames);
    EXPECT_GT (outcome.audio.getRMSLevel (0, outcome.audio.getNumSamples() - linkFrames, linkFrames), 0.01f)
        << "the last link is heard";
}

/** The ids of the process's threads as the kernel lists them. */
std::set<pid_t> threadsOfTheProcess()
{
    std::set<pid_t> ids;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
        ids.insert ((pid_t) entry.getFile().getFileName().getIntValue());

    return ids;
}

/** Holds one thread of the process off the CPU wherever it is, as a busy
    machine may: a signal sent to it alone runs a handler that blocks until
    the hold is let go. */
class ThreadHold
{
public:
    ThreadHold()
    {
        EXPECT_EQ (::pipe (heldPipe), 0);
        EXPECT_EQ (::pipe (releasePipe), 0);
        struct sigaction action {};
        action.sa_handler = onSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset (&action.sa_mask);
        EXPECT_EQ (::sigaction (SIGUSR2, &action, &before), 0);
    }

    ~ThreadHold()
    {
        letGo();
        ::sigaction (SIGUSR2, &before, nullptr);

        for (auto* ends : { heldPipe, releasePipe })
            for (int i = 0; i < 2; ++i)
                ::close (ends[i]);
    }

    /** Stops the thread and returns once it is held. */
    bool hold (pid_t thread)
    {
        if (::syscall (SYS_tgkill, ::getpid(), thread, SIGUSR2) != 0)
            return false;

        char byte = 0;
        held = readByte (heldPipe[0], byte);
        return held;
    }

    void letGo()
    {
        if (std::exchange (held, false))
        {
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write (releasePipe[1], &byte, 1);
        }
    }

private:
    static bool readByte (int fd, char& byte)
    {
        for (;;)
        {
            const auto got = ::read (fd, &byte, 1);
            if (got >= 0 || errno != EINTR)
                return got == 1;
        }
    }

    static void onSignal (int)
    {
        const auto savedErrno = errno;
        char byte = 1;
        [[maybe_unused]] const auto written = ::write (heldPipe[1], &byte, 1);
        readByte (releasePipe[0], byte);
        errno = savedErrno;
    }

    static inline int heldPipe[2] = { -1, -1 }, releasePipe[2] = { -1, -1 };
    struct sigaction before {};
    bool held = false;
};

/** The CPU time every thread of the process has used so far. */
std::chrono::nanoseconds processCpuTime()
{
    timespec now {};
    ::clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds (now.tv_sec) + std::chrono::nanoseconds (now.tv_nsec);
}

TEST_F (HostileSamplesTest, DeletingTheLastInstanceWhileLongFilesOpenStopsTheLoaderWithoutKillingIt)
{
    // Half an hour of FLAC (ten seconds of frames, encoded once, played over
    // and over), with its length and without, which is opened by walking its
    // frames; and ten minutes of Ogg Vorbis in sixty links. Opening ten
    // minutes of FLAC once held the loader 1.4 s in one piece that could not
    // be stopped: closing the session waited for it, and JUCE kills a thread
    // that has not stopped two seconds after it was asked to, in the middle
    // of a decode.
    const auto tenSeconds = vxmtest::makeTones (2, 120 * 4096, 48000.0);
    const auto flacOfTenSeconds = realFile (vxmtest::SampleFormat::flac16, tenSeconds, 48000.0);
    const auto framesStart = flacFramesStart (flacOfTenSeconds);
    auto flac = flacOfTenSeconds.substr (0, framesStart);
    for (int repeat = 0; repeat < 180; ++repeat)
        flac += flacOfTenSeconds.substr (framesStart);
    flac[21] = (char) (flac[21] & 0xf0);
    flac.replace (22, 4, be32 (180 * 120 * 4096));
    auto flacOfNoLength = flac;
    flacOfNoLength.replace (22, 4, be32 (0));

    const auto oggOfTenSeconds = realFile (vxmtest::SampleFormat::oggVorbis, tenSeconds, 48000.0);
    Bytes ogg;
    for (juce::uint32 link = 1; link <= 60; ++link)
        ogg += withOggSerial (oggOfTenSeconds, link);

    // Served newest first: the FLAC of no length, then the FLAC, then the Ogg.
    juce::Array<juce::File> files;
    for (const auto& [name, bytes] : { std::pair<const char*, Bytes> { "long.ogg", ogg }, { "long.flac", flac },
                                       { "no length.flac", flacOfNoLength } })
    {
        files.add (folder.file (name));
        ASSERT_TRUE (files.getLast().replaceWithData (bytes.data(), bytes.size()));
    }

    struct Case
    {
        int wait; // ms from the files' request to the deletion
        // A machine too busy to run the loader for longer than JUCE waits for
        // a thread it stops (two seconds) before it kills it: the loader is
        // held off the CPU mid-file from before the deletion until twice that
        // has passed. The instance waits for it, however long.
        bool loaderHeldOffTheCpu;
    };

    const Case cases[] = { { 0, false }, { 10, false }, { 50, false }, { 200, false }, { 800, false }, { 50, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("deleted " + std::to_string (c.wait) + " ms after the files were asked for"
                      + (c.loaderHeldOffTheCpu ? ", the loader held off the CPU" : ""));
        const CapturedLog log;
        auto processor = std::make_unique<VexmoreAudioProcessor>();
        std::set<pid_t> threadsBefore;
        if (c.loaderHeldOffTheCpu)
        {
            vxmtest::runPendingMessages(); // what the instance starts of its own
            threadsBefore = threadsOfTheProcess();
        }

        processor->getController().addSamples (files);
        std::this_thread::sleep_for (std::chrono::milliseconds (c.wait));

        ThreadHold hold;
        std::thread letGoLater;
        std::atomic<bool> letGo { false };

        if (c.loaderHeldOffTheCpu)
        {
            // The loader is the one thread the request started.
            std::vector<pid_t> started;
            for (const auto thread : threadsOfTheProcess())
                if (threadsBefore.count (thread) == 0)
                    started.push_back (thread);

            ASSERT_EQ (started.size(), 1u);
            ASSERT_TRUE (hold.hold (started.front()));
            // The hold is the machine's business, so it is a time: twice what
            // JUCE allows. What is checked (the deletion ending, and after
            // the hold) waits for the event.
            letGoLater = std::thread ([&]
            {
                std::this_thread::sleep_for (std::chrono::seconds (4));
                letGo = true;
                hold.letGo();
            });
        }

        // The deletion's cost is counted in the process's CPU time: a busy
        // machine stretches its wall time, not the work the loader does once
        // it is asked to stop.
        const auto start = processCpuTime();
        processor.reset();
        const auto took = processCpuTime() - start;

        if (c.loaderHeldOffTheCpu)
        {
            EXPECT_TRUE (letGo.load()) << "the instance went while its loader was held: the loader was killed or left running";
            letGoLater.join();
        }
        else
        {
            // The loader stops within a slice; the rest is the instance's own
            // teardown, slower under the sanitizers.
            EXPECT_LT (took, std::chrono::milliseconds (1500));
        }

        EXPECT_FALSE (log.getText().contains ("killing thread")) << log.getText();
        vxmtest::runPendingMessages();
    }
}

//==============================================================================
/** Places on disk a row can name that hold no sample, each made in the folder. */
struct NotASample
{
    const char* shape;
    std::function<juce::String (const juce::File& folder)> make;
    const char* reason;
};

const NotASample notSamples[] = {
    { "named pipe", [] (const juce::File& folder)
      {
          const auto pipe = folder.getChildFile ("pipe.wav");
          EXPECT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
          return pipe.getFullPathName();
      },
      "The path is not a regular file: it is a named pipe." },
    { "/dev/zero", [] (const juce::File&) { return juce::String ("/dev/zero"); },
      "The path is not a regular file: it is a device." },
    { "/dev/urandom", [] (const juce::File&) { return juce::String ("/dev/urandom"); },
      "The path is not a regular file: it is a device." },
    { "socket", [] (const juce::File& folder)
      {
          const auto path = folder.getChildFile ("socket.wav").getFullPathName();
          sockaddr_un address {};
          address.sun_family = AF_UNIX;
          std::strncpy (address.sun_path, path.toRawUTF8(), sizeof (address.sun_path) - 1);
          const auto socket = ::socket (AF_UNIX, SOCK_STREAM, 0);
          EXPECT_EQ (::bind (socket, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
          ::close (socket);
          return path;
      },
      "The path is not a regular file: it is a socket." },
    { "folder", [] (const juce::File& folder)
      {
          const auto inner = folder.getChildFile ("folder.wav");
          EXPECT_TRUE (inner.createDirectory());
          return inner.getFullPathName();
      },
      "The path is a folder, not a file." },
    { "symbolic link to a named pipe", [] (const juce::File& folder)
      {
          const auto pipe = folder.getChildFile ("linked pipe");
          EXPECT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
          const auto link = folder.getChildFile ("to the pipe.wav");
          EXPECT_EQ (::symlink (pipe.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
          return link.getFullPathName();
      },
      "The path is not a regular file: it is a named pipe." },
    { "symbolic link loop", [] (const juce::File& folder)
      {
          const auto one = folder.getChildFile ("one.wav").getFullPathName();
          const auto two = folder.getChildFile ("two.wav").getFullPathName();
          EXPECT_EQ (::symlink (two.toRawUTF8(), one.toRawUTF8()), 0);
          EXPECT_EQ (::symlink (one.toRawUTF8(), two.toRawUTF8()), 0);
          return one;
      },
      "The file could not be opened: too many levels of symbolic links." },
    { "missing file", [] (const juce::File& folder) { return folder.getChildFile ("gone.wav").getFullPathName(); },
      "The file cannot be found." },
};

TEST_F (HostileSamplesTest, PathsThatNameNoSampleFileAreRefusedWithTheirReasonUnread)
{
    // Read, each would hold the loader for good (a pipe, a device that never
    // ends) or fail with nothing to say.
    for (const auto& c : notSamples)
    {
        SCOPED_TRACE (c.shape);
        const vxmtest::ScratchFolder scratch;
        EXPECT_EQ (loadPath (c.make (scratch.getFolder())).message, juce::String (c.reason));
    }
}

TEST_F (HostileSamplesTest, AHostStateNamingThemMarksEachRowWithItsReason)
{
    const vxmtest::ScratchFolder scratch;
    juce::Array<juce::File> files;
    std::vector<vxmtest::PipeUnblocker> unblockers;

    for (const auto& c : notSamples)
    {
        files.add (juce::File (c.make (scratch.getFolder())));
        unblockers.emplace_back (files.getLast());
    }

    VexmoreAudioProcessor writer;
    writer.getController().getSampleListState().addFiles (files);
    juce::MemoryBlock state;
    writer.getStateInformation (state);

    VexmoreAudioProcessor processor;
    processor.setStateInformation (state.getData(), (int) state.getSize());
    juce::SharedResourcePointer<vxm::SampleCache> cache;
    const auto settled = vxmtest::waitFor ([&cache] { return ! cache->isLoading(); }, 30000);
    if (! settled)
        unblockers.clear(); // lets a stuck loader go before the cache is destroyed
    ASSERT_TRUE (settled) << "a path held the loader";
    vxmtest::runPendingMessages();

    const auto& rows = processor.getController().getSampleListState();
    ASSERT_EQ (rows.getNumRows(), (int) std::size (notSamples));

    for (int i = 0; i < rows.getNumRows(); ++i)
    {
        SCOPED_TRACE (notSamples[i].shape);
        EXPECT_TRUE (rows.getLoadError (i));
        EXPECT_EQ (cache->getFailureMessage (rows.getSampleId (i)), juce::String (notSamples[i].reason));
    }
}

TEST_F (HostileSamplesTest, APathThatIsNotUtf8IsRefusedBeforeAnyFileHandling)
{
    // JUCE's path parsing can loop forever on such text, and the message
    // thread asks for the id of every row's path. Such a row is put straight
    // into the document here, as if it had got past the document's checks.
    VexmoreAudioProcessor processor;
    auto& controller = processor.getController();
    auto& rows = controller.getSampleListState();
    juce::SharedResourcePointer<vxm::SampleCache> cache;
    const juce::String reason ("The file's path is not UTF-8 text, so it cannot be opened.");

    struct Shape
    {
        const char* shape;
        std::string before, inside; // the bytes before the path, and in a folder's name
    };

    const Shape shapes[] = {
        { "UTF-16 byte-order mark before the path", "\xff\xfe", "" },
        { "lone FE", "", "\xfe" },
        { "lone FF", "", "\xff" },
        { "C3 alone", "", "\xc3" },
        { "F4 90, above U+10FFFF", "", "\xf4\x90\x80\x80" },
        { "overlong slash", "", "\xc0\xaf" },
        { "overlong zero", "", std::string ("\xc0\x80") + "abcdefghijklmnopqrstuvwxyz" },
        { "Latin-1", "", "\xe9" },
        { "encoded surrogate", "", "\xed\xa0\x80" },
    };

    for (const auto& [shape, before, inside] : shapes)
    {
        SCOPED_TRACE (shape);
        const auto raw = before + folder.getFolder().getFullPathName().toStdString() + "/x" + inside + "//x.wav";
        const auto path = juce::String::fromUTF8 (raw.data(), (int) raw.size());

        const HangGuard guard (std::string ("loading a path with ") + shape, std::chrono::seconds (30));
        EXPECT_EQ (loadPath (path).message, reason);

        rows.getState().removeAllChildren (nullptr);
        rows.getState().appendChild (juce::ValueTree (vxm::IDs::Row, { { vxm::IDs::row_id, 1 }, { vxm::IDs::filename, path } }),
                                     nullptr);
        controller.requestSamples (rows.getState());
        ASSERT_TRUE (vxmtest::waitFor ([&cache] { return ! cache->isLoading(); }, 30000));
        vxmtest::runPendingMessages();
        EXPECT_TRUE (rows.getLoadError (0));
        EXPECT_EQ (cache->getFailureMessage (rows.getSampleId (0)), reason);

        // Saving the document, as the host, the undo history and the unsaved
        // edit notice do at any moment, writes the row without parsing its path.
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        EXPECT_GT (state.getSize(), 0u);
        EXPECT_TRUE (processor.getStateAsText().isNotEmpty());

        // The path's well-formed spelling, as a row added from the system
        // keeps it, is refused for the same reason however often it is asked for.
        const auto spelling = qlw::Utf8Text::wellFormed (path);
        EXPECT_TRUE (qlw::Utf8Text::isWellFormed (spelling));
        EXPECT_EQ (vxm::SampleCache::getSampleId (spelling), vxm::SampleCache::getSampleId (path));
        rows.getState().getChild (0).setProperty (vxm::IDs::filename, spelling, nullptr);
        controller.requestSamples (rows.getState());
        ASSERT_TRUE (vxmtest::waitFor ([&cache] { return ! cache->isLoading(); }, 30000));
        vxmtest::runPendingMessages();
        EXPECT_TRUE (rows.getLoadError (0));
        EXPECT_EQ (cache->getFailureMessage (rows.getSampleId (0)), reason);
    }
}

TEST_F (HostileSamplesTest, AFileNamedInBytesThatAreNotUtf8IsRefusedByItsRowAndSavedAsTheRowShowsIt)
{
    // A file drop and JUCE's own file browser hand over the system's bytes as
    // they are. Once the writer spelt such a path as whatever JUCE's decoder
    // made of it ("Caf\xe9.wav" became "Caf&#9;.wav"), which loaded as another path.
    const vxmtest::FolderOfNames named (folder.file ("named"));
    const juce::String reason ("The file's path is not UTF-8 text, so it cannot be opened.");
    juce::SharedResourcePointer<vxm::SampleCache> cache;

    juce::Array<juce::File> files;
    for (const auto& [shape, name] : vxmtest::namesNotText())
    {
        const auto made = folder.file ("made.wav");
        ASSERT_TRUE (vxmtest::writeSampleFile (made, vxmtest::SampleFormat::wav16, noise, 44100.0));
        ASSERT_TRUE (vxmtest::moveToName (made, named.folder, name + ".wav")) << shape;
        files.add (vxmtest::fileWithName (named.folder, name + ".wav"));
    }
    const auto text = named.folder.getChildFile ("text.wav");
    ASSERT_TRUE (vxmtest::writeSampleFile (text, vxmtest::SampleFormat::wav16, noise, 44100.0));
    files.add (text);

    const auto settle = [&cache]
    {
        ASSERT_TRUE (vxmtest::waitFor ([&cache] { return ! cache->isLoading(); }, 30000));
        vxmtest::runPendingMessages();
    };

    VexmoreAudioProcessor processor;
    auto& controller = processor.getController();
    const auto& rows = controller.getSampleListState();
    {
        const HangGuard guard ("adding files named in bytes that are not UTF-8", std::chrono::seconds (30));
        controller.addSamples (files);
        settle();
    }

    const auto numNames = (int) vxmtest::namesNotText().size();
    ASSERT_EQ (rows.getNumRows(), numNames + 1);
    const auto checkRows = [&] (const vxm::SampleListState& list)
    {
        for (int i = 0; i < numNames; ++i)
        {
            SCOPED_TRACE (vxmtest::namesNotText()[(size_t) i].shape);
            EXPECT_EQ (list.getFilePath (i), qlw::Utf8Text::wellFormed (files[i].getFullPathName()));
            EXPECT_TRUE (list.getLoadError (i));
            EXPECT_EQ (cache->getFailureMessage (list.getSampleId (i)), reason);
        }
        EXPECT_EQ (list.getFilePath (numNames), text.getFullPathName());
        EXPECT_FALSE (list.getLoadError (numNames)) << "the file named in text loads";
    };
    checkRows (rows);

    // Saved and loaded again in the same session, the rows are as they were and
    // say again why (the cache remembers the refused path).
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    VexmoreAudioProcessor reloaded;
    {
        const HangGuard guard ("loading the saved state", std::chrono::seconds (30));
        reloaded.setStateInformation (state.getData(), (int) state.getSize());
        settle();
    }
    ASSERT_EQ (reloaded.getController().getSampleListState().getNumRows(), numNames + 1);
    checkRows (reloaded.getController().getSampleListState());
}

} // namespace

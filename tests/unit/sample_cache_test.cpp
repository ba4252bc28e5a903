#include "engine/SampleCache.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/SampleFiles.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>

namespace
{
using vxmtest::SampleFormat;

[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using vxmtest::waitFor;

struct BroadcastCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

/** A cache whose loader thread makes one time-slice call per step() while held,
    so a test sees the state between slices and the order of the jobs.
    Destroying it lets the loader run free and stops it before the gate goes. */
class SteppedCache : public vxm::SampleCache
{
public:
    ~SteppedCache() override
    {
        // The gate below must outlive the loader's last call into it.
        release();
        stopLoader();
    }

    int useTimeSlice() override
    {
        {
            std::unique_lock<std::mutex> guard (mutex);
            changed.wait (guard, [this] { return ! held || permits > 0; });

            if (held)
                --permits;
        }

        const auto result = SampleCache::useTimeSlice();

        if (afterCall != nullptr)
            std::exchange (afterCall, nullptr)();

        // Notified under the lock: once a test has seen the count, this call
        // no longer touches the gate, and the test may destroy the cache.
        const std::lock_guard<std::mutex> guard (mutex);
        ++calls;
        changed.notify_all();
        return result;
    }

    /** Lets the loader make exactly one more call and waits until it has returned. */
    bool step()
    {
        std::unique_lock<std::mutex> guard (mutex);
        const auto target = calls + 1;
        ++permits;
        changed.notify_all();
        // The bound only keeps a broken run from hanging: a slice may open a
        // thousand missing files, however slowly a busy machine lets it.
        return changed.wait_for (guard, std::chrono::seconds (120), [&] { return calls >= target; });
    }

    /** Lets the loader run freely from now on. */
    void release()
    {
        {
            const std::lock_guard<std::mutex> guard (mutex);
            held = false;
        }

        changed.notify_all();
    }

    int getCalls()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return calls;
    }

    /** Run once, on the loader thread, right after the next call's own work
        and before the thread sees its result. Set only while the loader waits. */
    std::function<void()> afterCall;

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool held = true;
    int permits = 0;
    int calls = 0;
};

/** Rewrites the sample rate in an Ogg Vorbis file's identification header and
    the checksum of the page that holds it. */
bool setOggVorbisSampleRate (const juce::File& file, juce::uint32 rate)
{
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes) || bytes.getSize() < 64)
        return false;

    auto* data = static_cast<juce::uint8*> (bytes.getData());

    // The first page carries only the identification packet: "\x01vorbis", version, channels, rate.
    const size_t segments = data[26];
    size_t pageSize = 27 + segments;

    for (size_t i = 0; i < segments; ++i)
        pageSize += data[27 + i];

    const auto packet = 27 + segments;

    if (std::memcmp (data, "OggS", 4) != 0 || std::memcmp (data + packet, "\x01vorbis", 7) != 0
        || pageSize > bytes.getSize())
        return false;

    for (size_t i = 0; i < 4; ++i)
        data[packet + 12 + i] = (juce::uint8) (rate >> (8 * i));

    std::memset (data + 22, 0, 4);
    juce::uint32 crc = 0;

    for (size_t i = 0; i < pageSize; ++i)
    {
        crc ^= (juce::uint32) data[i] << 24;

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }

    for (size_t i = 0; i < 4; ++i)
        data[22 + i] = (juce::uint8) (crc >> (8 * i));

    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

bool isReady (const std::shared_ptr<vxm::AudioData>& data)
{
    return data != nullptr && data->ready.load();
}

/** Frames of the decoded data that differ from the source; a mono source is
    expected in both channels, a source of more channels in its first two. */
int countMismatches (const juce::AudioBuffer<float>& decoded, const juce::AudioBuffer<float>& source)
{
    int mismatches = 0;

    for (int channel = 0; channel < 2; ++channel)
        for (int frame = 0; frame < source.getNumSamples(); ++frame)
            if (decoded.getSample (channel, frame) != source.getSample (juce::jmin (channel, source.getNumChannels() - 1), frame))
                ++mismatches;

    return mismatches;
}

/** Root-mean-square difference from the source, over both decoded channels. */
double rmsDifference (const juce::AudioBuffer<float>& decoded, const juce::AudioBuffer<float>& source)
{
    double sum = 0.0;

    for (int channel = 0; channel < 2; ++channel)
    {
        for (int frame = 0; frame < source.getNumSamples(); ++frame)
        {
            const auto difference = decoded.getSample (channel, frame)
                                    - source.getSample (juce::jmin (channel, source.getNumChannels() - 1), frame);
            sum += difference * difference;
        }
    }

    return std::sqrt (sum / (2.0 * source.getNumSamples()));
}

class SampleCacheTest : public ::testing::Test
{
protected:
    juce::File write (const juce::String& name, SampleFormat format, const juce::AudioBuffer<float>& audio,
                      double sampleRate = 44100.0)
    {
        const auto file = folder.file (name + vxmtest::extensionOf (format));
        EXPECT_TRUE (vxmtest::writeSampleFile (file, format, audio, sampleRate)) << name;
        return file;
    }

    vxmtest::ScratchFolder folder;
};

//==============================================================================
TEST_F (SampleCacheTest, EveryFormatDecodesFortyThousandFramesInThreeSlices)
{
    struct Case
    {
        SampleFormat format;
        int channels;
        double sampleRate;
    };

    const Case cases[] = {
        { SampleFormat::wav16, 1, 44100.0 },    { SampleFormat::wav16, 2, 48000.0 },
        { SampleFormat::wav16, 4, 44100.0 },    { SampleFormat::wav24, 1, 96000.0 },
        { SampleFormat::wav24, 2, 44100.0 },    { SampleFormat::wavFloat, 1, 22050.0 },
        { SampleFormat::wavFloat, 2, 44100.0 }, { SampleFormat::aiff16, 1, 44100.0 },
        { SampleFormat::aiff16, 2, 32000.0 },   { SampleFormat::flac16, 1, 44100.0 },
        { SampleFormat::flac24, 2, 48000.0 },   { SampleFormat::oggVorbis, 1, 44100.0 },
        { SampleFormat::oggVorbis, 2, 48000.0 },
    };

    constexpr int frames = 40000; // slices of 16384, 16384 and 7232 frames

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (vxmtest::describe (c.format)) + ", " + juce::String (c.channels) + " channels");

        const auto source = vxmtest::isLossless (c.format) ? vxmtest::makeNoise (c.channels, frames)
                                                            : vxmtest::makeTones (c.channels, frames, c.sampleRate);
        const auto file = write ("forty-thousand-" + juce::String (c.channels), c.format, source, c.sampleRate);
        const auto id = vxm::SampleCache::getSampleId (file.getFullPathName());

        BroadcastCounter broadcasts;
        SteppedCache cache;
        cache.addChangeListener (&broadcasts);
        cache.loadFile (file.getFullPathName());

        // The entry exists from the request on, so step records can hold it at once.
        ASSERT_TRUE (cache.contains (id));
        const auto data = cache.getAudioData (id);
        ASSERT_NE (data, nullptr);
        EXPECT_TRUE (cache.isLoading());

        for (int slice = 1; slice <= 3; ++slice)
        {
            EXPECT_FALSE (data->ready.load()) << "before slice " << slice;
            ASSERT_TRUE (cache.step());
        }

        EXPECT_TRUE (data->ready.load());
        EXPECT_FALSE (cache.isLoading());

        // The broadcast was posted before the load stopped counting: the
        // messages queued now bring it, with no further call of the loader's.
        vxmtest::runPendingMessages (1);
        EXPECT_EQ (broadcasts.count, 1);
        // The next call finds the queue empty and puts the loader to sleep.
        ASSERT_TRUE (cache.step());
        EXPECT_FALSE (cache.hasLoadError());
        EXPECT_TRUE (cache.takeFailedIds().empty());

        EXPECT_EQ (data->buffer.getNumChannels(), 2);
        ASSERT_EQ (data->buffer.getNumSamples(), frames);
        EXPECT_EQ (data->sampleRate, (int) c.sampleRate);
        EXPECT_EQ (data->id, (juce::int64) id);

        if (vxmtest::isLossless (c.format))
            EXPECT_EQ (countMismatches (data->buffer, source), 0);
        else
            EXPECT_LT (rmsDifference (data->buffer, source), 0.01); // the codec gives 0.004, a frame out of place 0.02

        cache.removeChangeListener (&broadcasts);
    }
}

// A float file may hold values that are no numbers; the voices read the data
// unchecked, so the cache hands them out as silence, in every slice.
TEST_F (SampleCacheTest, NonFiniteValuesInAFloatFileLoadAsSilence)
{
    constexpr int frames = 40000; // three slices
    auto source = vxmtest::makeNoise (2, frames);
    const std::pair<int, float> broken[] {
        { 0, std::numeric_limits<float>::quiet_NaN() },       { 17000, std::numeric_limits<float>::infinity() },
        { 16383, -std::numeric_limits<float>::infinity() },   { frames - 1, std::numeric_limits<float>::quiet_NaN() },
    };

    for (const auto& [frame, value] : broken)
        source.setSample (frame % 2, frame, value);

    const auto file = write ("non-finite", SampleFormat::wavFloat, source);
    SteppedCache cache;
    cache.loadFile (file.getFullPathName());
    const auto data = cache.getAudioData (vxm::SampleCache::getSampleId (file.getFullPathName()));
    ASSERT_NE (data, nullptr);

    while (! data->ready.load())
        ASSERT_TRUE (cache.step());

    ASSERT_EQ (data->buffer.getNumSamples(), frames);

    for (const auto& [frame, value] : broken)
        EXPECT_EQ (data->buffer.getSample (frame % 2, frame), 0.0f) << "frame " << frame;

    // Everything else arrives as written.
    for (const auto& [frame, value] : broken)
        source.setSample (frame % 2, frame, 0.0f);

    EXPECT_EQ (countMismatches (data->buffer, source), 0);
}

// A file of no frames would show as loaded and play nothing: it fails, and
// says why, as any refused file does.
TEST_F (SampleCacheTest, ZeroFrameFileFailsWithItsReason)
{
    const std::pair<SampleFormat, const char*> cases[] = {
        { SampleFormat::wav16, "The file holds no audio: its audio chunk is empty." },
        { SampleFormat::aiff16, "The file holds no audio: its audio chunk is empty." },
        { SampleFormat::flac16, "The file holds no audio: it ends after its header." },
    };

    for (const auto& [format, reason] : cases)
    {
        SCOPED_TRACE (vxmtest::describe (format));
        const auto file = write ("empty", format, juce::AudioBuffer<float> (1, 0));
        const auto id = vxm::SampleCache::getSampleId (file.getFullPathName());

        SteppedCache cache;
        cache.loadFile (file.getFullPathName());
        ASSERT_TRUE (cache.step());

        EXPECT_FALSE (isReady (cache.getAudioData (id)));
        EXPECT_TRUE (cache.hasLoadError());
        EXPECT_EQ (cache.takeFailedIds(), std::set<int> { id });
        EXPECT_EQ (cache.getFailureMessage (id), reason);
        EXPECT_FALSE (cache.isLoading());
    }
}

// A request that plays silence where its file is missing (the Silence row
// without the factory pack): a second of zeros only while nothing is at the
// path; a file there is read, or refused with its reason, as any other.
TEST_F (SampleCacheTest, ARestIsSilenceOnlyWhereNothingIsAtItsPath)
{
    const auto noise = vxmtest::makeNoise (1, 100);
    struct Case
    {
        const char* atThePath;
        std::function<juce::File()> make;
        vxm::SampleCache::WhenMissing whenMissing;
        int frames; // 0: the request fails
    };
    const auto nothing = [this] { return folder.file ("Silence.wav"); };
    const Case cases[] {
        { "nothing", nothing, vxm::SampleCache::WhenMissing::playSilence, vxm::SampleCache::silenceLength },
        { "nothing, asked for as a sample", nothing, vxm::SampleCache::WhenMissing::fail, 0 },
        { "the pack's file", [&] { return write ("Silence", SampleFormat::wavFloat, noise); },
          vxm::SampleCache::WhenMissing::playSilence, noise.getNumSamples() },
        { "a file that is no audio", [this] { auto f = folder.file ("Silence.wav"); f.replaceWithText ("not audio"); return f; },
          vxm::SampleCache::WhenMissing::playSilence, 0 },
        { "a folder", [this] { auto f = folder.file ("Silence.wav"); f.createDirectory(); return f; },
          vxm::SampleCache::WhenMissing::playSilence, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.atThePath);
        folder.file ("Silence.wav").deleteRecursively();
        const auto file = c.make();
        const auto id = vxm::SampleCache::getSampleId (file.getFullPathName());

        vxm::SampleCache cache;
        cache.loadFile (file.getFullPathName(), c.whenMissing);
        ASSERT_TRUE (waitFor ([&cache, id] { return isReady (cache.getAudioData (id)) || cache.hasLoadError(); }));
        const auto data = cache.getAudioData (id);
        if (c.frames == 0)
        {
            EXPECT_FALSE (isReady (data));
            EXPECT_EQ (cache.takeFailedIds(), std::set<int> { id });
            EXPECT_TRUE (cache.getFailureMessage (id).isNotEmpty());
            continue;
        }

        ASSERT_TRUE (isReady (data));
        EXPECT_TRUE (cache.takeFailedIds().empty());
        ASSERT_EQ (data->buffer.getNumSamples(), c.frames);
        if (c.whenMissing == vxm::SampleCache::WhenMissing::playSilence && ! file.exists())
        {
            EXPECT_EQ (data->sampleRate, vxm::SampleCache::silenceRate);
            EXPECT_EQ (data->buffer.getMagnitude (0, c.frames), 0.0f);
        }
        else
        {
            EXPECT_EQ (countMismatches (data->buffer, noise), 0);
        }
    }
}

TEST_F (SampleCacheTest, UnreadableFilesFailAndAreReportedById)
{
    const auto noise = vxmtest::makeNoise (1, 100);

    // A WAV file whose "data" chunk claims far more audio than it holds.
    const auto claimingFrames = [&] (const juce::String& name, int channels, juce::uint32 dataBytes,
                                      juce::int64 claimedFrames) {
        const auto file = write (name, SampleFormat::wav16, vxmtest::makeNoise (channels, 100));
        EXPECT_TRUE (vxmtest::setWavField (file, "data", 4, dataBytes));

        // JUCE's own reader believes the header: the cache has to refuse it itself.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        EXPECT_NE (reader, nullptr);
        EXPECT_EQ (reader != nullptr ? reader->lengthInSamples : 0, claimedFrames);
        return file;
    };

    // An Ogg Vorbis file whose header gives a rate no int holds (WAV and AIFF
    // readers never report one; the Vorbis header has 32 unsigned bits for it).
    const auto claimingRate = [&] (const juce::String& name, juce::uint32 rate) {
        const auto file = write (name, SampleFormat::oggVorbis, noise);
        EXPECT_TRUE (setOggVorbisSampleRate (file, rate));

        juce::OggVorbisAudioFormat ogg;
        std::unique_ptr<juce::AudioFormatReader> reader (ogg.createReaderFor (file.createInputStream().release(), true));
        EXPECT_NE (reader, nullptr);
        EXPECT_EQ (reader != nullptr ? reader->sampleRate : 0.0, (double) rate);
        return file;
    };

    struct Case
    {
        const char* name;
        std::function<juce::File()> make;
    };

    const Case cases[] = {
        { "corrupt file", [&] {
             const auto file = folder.file ("corrupt.wav");
             juce::Random random (7);
             juce::MemoryBlock junk (4096);

             for (size_t i = 0; i < junk.getSize(); ++i)
                 junk[i] = (char) random.nextInt (256);

             file.replaceWithData (junk.getData(), junk.getSize());
             return file;
         } },
        { "WAV header cut short", [&] {
             const auto file = folder.file ("cut.wav");
             file.replaceWithText ("RIFF\x24\x00\x00\x00WAVEfmt ");
             return file;
         } },
        { "missing file", [&] { return folder.file ("missing.wav"); } },
        { "directory", [&] {
             const auto dir = folder.file ("folder.wav");
             dir.createDirectory();
             return dir;
         } },
        { "named .mp3", [&] {
             const auto wav = write ("song", SampleFormat::wav16, noise);
             const auto mp3 = folder.file ("song.mp3");
             wav.moveFileTo (mp3);
             return mp3;
         } },
        // Opening a pipe blocks until someone writes to it: it must not be opened at all.
        { "named pipe", [&] {
             const auto pipe = folder.file ("pipe.wav");
             EXPECT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
             return pipe;
         } },
        { "header claims 4294967295 Hz", [&] { return claimingRate ("fast", 0xffffffffu); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = c.make();
        const auto id = vxm::SampleCache::getSampleId (file.getFullPathName());

        BroadcastCounter broadcasts;
        SteppedCache cache;
        const vxmtest::PipeUnblocker unblocker (file);
        cache.addChangeListener (&broadcasts);
        cache.loadFile (file.getFullPathName());
        ASSERT_TRUE (cache.step());

        ASSERT_TRUE (waitFor ([&] { return broadcasts.count > 0; }));
        EXPECT_TRUE (cache.hasLoadError());
        EXPECT_TRUE (cache.contains (id));
        EXPECT_FALSE (isReady (cache.getAudioData (id)));

        // A failed request counts as loading until its failure has been taken.
        EXPECT_TRUE (cache.isLoading());
        EXPECT_EQ (cache.takeFailedIds(), std::set<int> { id });
        EXPECT_FALSE (cache.isLoading());
        EXPECT_EQ (cache.takeFailedIds(), std::set<int> { id });
        EXPECT_NE (cache.getFailureMessage (id), juce::String()) << "every failure says why";

        // The slice that failed it found the queue empty after it: the loader
        // is idle, and the entry stays empty.
        EXPECT_EQ (cache.getCalls(), 1);
        EXPECT_FALSE (isReady (cache.getAudioData (id)));
        cache.removeChangeListener (&broadcasts);
    }

    // A data chunk that claims more than the file holds, as a file cut short
    // leaves it, is read to the end of the file: the 100 frames there are,
    // never the memory JUCE's reader would take for the claim.
    const std::pair<const char*, std::function<juce::File()>> cutShort[] = {
        { "header claims 2^31 - 1 frames", [&] { return claimingFrames ("huge", 1, 0xfffffffeu, 0x7fffffff); } },
        { "header claims one frame more than the cache holds", [&] {
             const auto frames = vxm::SampleCache::maxFrames + 1;
             return claimingFrames ("over-cap", 2, (juce::uint32) (frames * 4), frames);
         } },
    };

    for (const auto& [name, make] : cutShort)
    {
        SCOPED_TRACE (name);
        const auto file = make();
        const auto id = vxm::SampleCache::getSampleId (file.getFullPathName());

        SteppedCache cache;
        cache.loadFile (file.getFullPathName());
        ASSERT_TRUE (cache.step());

        const auto data = cache.getAudioData (id);
        ASSERT_TRUE (isReady (data));
        EXPECT_EQ (data->buffer.getNumSamples(), 100);
        EXPECT_FALSE (cache.hasLoadError());
    }
}

TEST_F (SampleCacheTest, FilesThatCannotBeOpenedFailInOneSliceAndAreToldOnce)
{
    // A document of missing files asks for a thousand at once. A file that
    // cannot be opened has read nothing, so the loader opens the next in the
    // same slice, and the lists (which mark every row again on each
    // broadcast) hear of the failures once a slice, not once a file.
    const auto readable = write ("readable", SampleFormat::wav16,
                                 vxmtest::makeNoise (2, 2 * vxm::SampleCache::framesPerSlice + 100)); // three slices
    const auto missing = [&] (int i) { return folder.file ("missing " + juce::String (i) + ".wav"); };

    struct Step
    {
        int failed, broadcasts;
        bool readableLoaded;
    };

    struct Case
    {
        const char* name;
        std::vector<juce::File> requests; // the newest is read first
        std::vector<Step> steps;
    };

    std::vector<juce::File> thousand;
    for (int i = 0; i < 1024; ++i)
        thousand.push_back (missing (i));

    const Case cases[] = {
        { "1,024 missing files", thousand, { { 1024, 1, false } } },
        // The two failures are told before the readable file's read goes on;
        // the one behind it is tried once it has loaded.
        { "missing files on both sides of a readable one", { missing (0), readable, missing (1), missing (2) },
          { { 2, 1, false }, { 2, 1, false }, { 2, 1, true }, { 3, 2, true } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BroadcastCounter broadcasts;
        SteppedCache cache;
        cache.addChangeListener (&broadcasts);

        for (const auto& file : c.requests)
            cache.loadFile (file.getFullPathName());

        const auto readableData = cache.getAudioData (vxm::SampleCache::getSampleId (readable.getFullPathName()));
        std::set<int> failed;

        for (size_t step = 0; step < c.steps.size(); ++step)
        {
            SCOPED_TRACE (step);
            const auto progress = cache.getSettlingProgress();
            ASSERT_TRUE (cache.step());
            vxmtest::runPendingMessages (1);

            const auto& expected = c.steps[step];
            const auto newlyFailed = (int) cache.takeFailedIds().size() - (int) failed.size();
            failed = cache.takeFailedIds();
            EXPECT_EQ ((int) failed.size(), expected.failed);
            EXPECT_EQ (broadcasts.count, expected.broadcasts);
            EXPECT_EQ (isReady (readableData), expected.readableLoaded);

            // Each failure counts as it happens and again as it is taken, a
            // load as it ends: a wait for the loads sees the cache move on.
            const auto loaded = expected.readableLoaded && (step == 0 || ! c.steps[step - 1].readableLoaded);
            EXPECT_EQ (cache.getSettlingProgress() - progress, (juce::uint64) (2 * newlyFailed + (loaded ? 1 : 0)));
        }

        EXPECT_FALSE (cache.isLoading());
        cache.removeChangeListener (&broadcasts);
    }
}

TEST_F (SampleCacheTest, NewestRequestIsReadFirst)
{
    const auto first = write ("first", SampleFormat::wav16, vxmtest::makeNoise (1, 1000, 1));
    const auto second = write ("second", SampleFormat::wav16, vxmtest::makeNoise (1, 1000, 2));
    const auto third = write ("third", SampleFormat::wav16, vxmtest::makeNoise (1, 1000, 3));

    SteppedCache cache;

    for (const auto& file : { first, second, third })
        cache.loadFile (file.getFullPathName());

    const auto ready = [&] (const juce::File& file) {
        return isReady (cache.getAudioData (vxm::SampleCache::getSampleId (file.getFullPathName())));
    };

    ASSERT_TRUE (cache.step());
    EXPECT_TRUE (ready (third));
    EXPECT_FALSE (ready (second));
    EXPECT_FALSE (ready (first));

    ASSERT_TRUE (cache.step());
    EXPECT_TRUE (ready (second));
    EXPECT_FALSE (ready (first));

    ASSERT_TRUE (cache.step());
    EXPECT_TRUE (ready (first));
    EXPECT_FALSE (cache.isLoading());
    ASSERT_TRUE (cache.step());
}

TEST_F (SampleCacheTest, OnePathIsReadOnceAndShared)
{
    const auto file = write ("shared", SampleFormat::wav16, vxmtest::makeNoise (2, 1000));
    const auto id = vxm::SampleCache::getSampleId (file.getFullPathName());

    BroadcastCounter broadcasts;
    SteppedCache cache;
    cache.addChangeListener (&broadcasts);
    cache.loadFile (file.getFullPathName());
    cache.loadFile (file.getFullPathName());
    const auto data = cache.getAudioData (id);

    ASSERT_TRUE (cache.step());
    ASSERT_TRUE (isReady (data));
    EXPECT_FALSE (cache.isLoading());

    // The second request queued nothing: the one load ends it, and the next
    // call already finds the queue empty.
    vxmtest::runPendingMessages (1);
    EXPECT_EQ (broadcasts.count, 1);
    ASSERT_TRUE (cache.step());

    // Asking again for a loaded path changes nothing.
    cache.loadFile (file.getFullPathName());
    EXPECT_FALSE (cache.isLoading());
    EXPECT_EQ (cache.getAudioData (id), data);
    cache.removeChangeListener (&broadcasts);
}

TEST_F (SampleCacheTest, EverySpellingOfAPathAndTheFileMadeOfItAreOneRequest)
{
    ASSERT_TRUE (folder.file ("kit").createDirectory());
    const auto file = write ("kit/spelt", SampleFormat::wav16, vxmtest::makeNoise (1, 1000));
    const auto kit = file.getParentDirectory().getFullPathName();
    const juce::String spellings[] { file.getFullPathName(), kit + "//spelt.wav", kit + "/./spelt.wav",
                                     kit + "/../kit/spelt.wav", kit + "/spelt.wav/" };
    const auto id = vxm::SampleCache::getSampleId (file.getFullPathName());

    SteppedCache cache;
    cache.loadFile (spellings[1]);
    const auto data = cache.getAudioData (id);
    ASSERT_NE (data, nullptr);

    for (const auto& spelt : spellings)
    {
        SCOPED_TRACE (spelt);
        EXPECT_EQ (vxm::SampleCache::getSampleId (spelt), id);
        cache.loadFile (spelt);
        cache.loadFile (juce::File (spelt));
        EXPECT_EQ (cache.getAudioData (id), data);
    }

    // One read ends every request: nothing else was queued.
    ASSERT_TRUE (cache.step());
    ASSERT_TRUE (isReady (data));
    EXPECT_EQ (data->buffer.getNumSamples(), 1000);
    EXPECT_FALSE (cache.isLoading());
    EXPECT_TRUE (cache.takeFailedIds().empty());
}

TEST_F (SampleCacheTest, FailedPathLoadsOnceTheFileIsReadable)
{
    const auto source = vxmtest::makeNoise (2, 20000);

    // The second request comes after the Controller took the failure, or before it did.
    for (const auto takeBeforeRetry : { true, false })
    {
        SCOPED_TRACE (takeBeforeRetry ? "failure taken before the retry" : "failure not yet taken");
        const auto file = folder.file (takeBeforeRetry ? "later-taken.wav" : "later-untaken.wav");
        const auto id = vxm::SampleCache::getSampleId (file.getFullPathName());

        SteppedCache cache;
        cache.loadFile (file.getFullPathName());
        ASSERT_TRUE (cache.step()); // fails, no file yet, and finds the queue empty
        const auto data = cache.getAudioData (id);
        ASSERT_NE (data, nullptr);

        if (takeBeforeRetry)
            EXPECT_EQ (cache.takeFailedIds(), std::set<int> { id });

        // Still missing: it fails again and is reported again.
        cache.loadFile (file.getFullPathName());
        ASSERT_TRUE (cache.step());
        EXPECT_EQ (cache.takeFailedIds(), std::set<int> { id });

        ASSERT_TRUE (vxmtest::writeSampleFile (file, SampleFormat::wav16, source, 44100.0));
        cache.loadFile (file.getFullPathName());

        // While it is tried again it is loading, not failed.
        EXPECT_TRUE (cache.isLoading());
        EXPECT_TRUE (cache.takeFailedIds().empty());

        ASSERT_TRUE (cache.step()); // 20000 frames: two slices
        ASSERT_TRUE (cache.step());

        // Into the entry handed out at the first request, so holders of it see the audio.
        EXPECT_EQ (cache.getAudioData (id), data);
        ASSERT_TRUE (data->ready.load());
        EXPECT_EQ (countMismatches (data->buffer, source), 0);
        EXPECT_FALSE (cache.isLoading());
        EXPECT_TRUE (cache.takeFailedIds().empty());
        EXPECT_TRUE (cache.hasLoadError()); // a failure once seen stays reported
        ASSERT_TRUE (cache.step());
    }
}

TEST_F (SampleCacheTest, RequestArrivingAsTheLoaderGoesIdleIsStillRead)
{
    const auto early = write ("early", SampleFormat::wav16, vxmtest::makeNoise (1, 100, 1));
    const auto late = write ("late", SampleFormat::wav16, vxmtest::makeNoise (1, 100, 2));

    SteppedCache cache;
    cache.loadFile (early.getFullPathName());
    ASSERT_TRUE (cache.step());

    // The loader has found the queue empty; the request lands before the
    // thread has acted on that.
    cache.afterCall = [&] { cache.loadFile (late.getFullPathName()); };
    ASSERT_TRUE (cache.step());

    // The thread must still call the cache for the new request.
    ASSERT_TRUE (cache.step());
    EXPECT_TRUE (isReady (cache.getAudioData (vxm::SampleCache::getSampleId (late.getFullPathName()))));
    EXPECT_FALSE (cache.isLoading());
    ASSERT_TRUE (cache.step());
}

TEST_F (SampleCacheTest, DestroyingTheCacheMidFileStopsAfterTheCurrentSlice)
{
    const auto file = write ("long", SampleFormat::flac16, vxmtest::makeNoise (2, 2000000));
    const auto id = vxm::SampleCache::getSampleId (file.getFullPathName());

    auto cache = std::make_unique<SteppedCache>();
    cache->loadFile (file.getFullPathName());
    const auto data = cache->getAudioData (id);

    // Two slices in, the loader is in the middle of the file.
    ASSERT_TRUE (cache->step());
    ASSERT_TRUE (cache->step());
    ASSERT_TRUE (cache->isLoading());

    // The destructor lets the loader go and stops it; finishing the file
    // would take a hundred more slices.
    cache.reset();

    // The data outlives the cache for whoever still holds it.
    EXPECT_FALSE (data->ready.load());
}

//==============================================================================
/** The fields of a WAV "fmt " chunk, as a hostile file may set them. */
struct WavFields
{
    juce::uint16 format = 1;
    juce::uint16 channels = 1;
    juce::uint32 rate = 44100;
    juce::uint32 byteRate = 88200;
    juce::uint16 blockAlign = 2;
    juce::uint16 bits = 16;
    juce::uint32 claimedDataBytes = 64; // what the "data" chunk says it holds
    juce::uint32 dataBytes = 64;        // what follows it in the file
};

juce::MemoryBlock wavBytes (const WavFields& f)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (4 + 8 + 16 + 8 + f.claimedDataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short) f.format);
    out.writeShort ((short) f.channels);
    out.writeInt ((int) f.rate);
    out.writeInt ((int) f.byteRate);
    out.writeShort ((short) f.blockAlign);
    out.writeShort ((short) f.bits);
    out.write ("data", 4);
    out.writeInt ((int) f.claimedDataBytes);
    out.writeRepeatedByte (0, f.dataBytes);
    return out.getMemoryBlock();
}

/** A WAV header consistent in itself, for the given layout. */
WavFields wavLayout (int channels, int bits, juce::uint32 rate, juce::uint32 frames = 16)
{
    WavFields f;
    f.channels = (juce::uint16) channels;
    f.bits = (juce::uint16) bits;
    f.rate = rate;
    f.blockAlign = (juce::uint16) (channels * bits / 8);
    f.byteRate = f.blockAlign * rate;
    f.claimedDataBytes = f.dataBytes = f.blockAlign * frames;
    return f;
}

/** The AIFF header's 80-bit float for a whole rate; rate 0 writes zeros. */
void writeExtended (juce::MemoryOutputStream& out, juce::uint32 rate)
{
    juce::uint8 bytes[10] = {};

    if (rate > 0)
    {
        const auto highBit = 31 - __builtin_clz (rate);
        const auto exponent = 16383 + highBit;
        const auto mantissa = rate << (31 - highBit);
        bytes[0] = (juce::uint8) (exponent >> 8);
        bytes[1] = (juce::uint8) exponent;

        for (int i = 0; i < 4; ++i)
            bytes[2 + i] = (juce::uint8) (mantissa >> (24 - 8 * i));
    }

    out.write (bytes, sizeof (bytes));
}

juce::MemoryBlock aiffBytes (int channels, int bits, juce::uint32 rate, juce::uint32 claimedFrames, juce::uint32 dataBytes)
{
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian ((int) (4 + 8 + 18 + 8 + 8 + dataBytes));
    out.write ("AIFFCOMM", 8);
    out.writeIntBigEndian (18);
    out.writeShortBigEndian ((short) channels);
    out.writeIntBigEndian ((int) claimedFrames);
    out.writeShortBigEndian ((short) bits);
    writeExtended (out, rate);
    out.write ("SSND", 4);
    out.writeIntBigEndian ((int) (8 + dataBytes));
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    out.writeRepeatedByte (0, dataBytes);
    return out.getMemoryBlock();
}

TEST_F (SampleCacheTest, HostileWavAndAiffHeadersAreRefusedBeforeTheyReachTheReader)
{
    // Each would crash, hang or overfill the host if JUCE's reader saw it.
    auto fpe = wavLayout (1, 16, 44100);
    fpe.bits = 0xffff; // more than 64: JUCE divides the byte rate by the rate
    fpe.rate = 0xffffffffu;
    fpe.byteRate = 0x80000000u;

    auto claimsTooMuch = wavLayout (1, 16, 44100);
    claimsTooMuch.claimedDataBytes = 2000000; // a 1 KB file claiming a million frames
    claimsTooMuch.dataBytes = 1000;

    auto badAlign = wavLayout (2, 16, 44100);
    badAlign.blockAlign = 2;
    auto badByteRate = wavLayout (2, 16, 44100);
    badByteRate.byteRate = 44100;
    auto float16 = wavLayout (1, 16, 44100);
    float16.format = 3;

    struct Case
    {
        const char* name;
        const char* extension;
        juce::MemoryBlock bytes;
        const char* message; // a part of the reason given, or "" for none
    };

    const Case refused[] = {
        { "WAV whose rate and byte rate divide INT_MIN by -1", ".wav", wavBytes (fpe), "" },
        { "WAV of 3000 channels", ".wav", wavBytes (wavLayout (3000, 16, 44100, 1)), "3000 channels" },
        { "WAV of 65 channels", ".wav", wavBytes (wavLayout (65, 8, 44100, 1)), "65 channels" },
        { "WAV of no channels", ".wav", wavBytes (wavLayout (0, 16, 44100)), "" },
        { "WAV at 7999 Hz", ".wav", wavBytes (wavLayout (1, 16, 7999)), "rate" },
        { "WAV at 768001 Hz", ".wav", wavBytes (wavLayout (1, 16, 768001)), "rate" },
        { "WAV of 12 bits", ".wav", wavBytes (wavLayout (1, 12, 44100)), "" },
        { "WAV of 16-bit floats", ".wav", wavBytes (float16), "" },
        { "WAV whose block align does not match", ".wav", wavBytes (badAlign), "" },
        { "WAV whose byte rate does not match", ".wav", wavBytes (badByteRate), "" },
        { "AIFF of 3000 channels", ".aiff", aiffBytes (3000, 16, 44100, 1, 6000), "3000 channels" },
        { "AIFF at 4 kHz", ".aiff", aiffBytes (1, 16, 4000, 16, 32), "rate" },
        { "AIFF of 12 bits", ".aif", aiffBytes (1, 12, 44100, 16, 32), "" },
        { "AIFF claiming more data than the file holds", ".aiff", aiffBytes (1, 16, 44100, 1000000, 1000), "claims more" },
    };

    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.file (juce::String ("hostile") + c.extension);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        const auto id = vxm::SampleCache::getSampleId (file.getFullPathName());

        vxm::SampleCache cache;
        cache.loadFile (file.getFullPathName());
        ASSERT_TRUE (waitFor ([&] { return cache.takeFailedIds().count (id) > 0; }));
        EXPECT_FALSE (isReady (cache.getAudioData (id)));
        EXPECT_TRUE (cache.getFailureMessage (id).contains (c.message)) << cache.getFailureMessage (id);
    }

    // The edges of what is allowed still load.
    const Case accepted[] = {
        { "WAV of 64 channels at 768 kHz", ".wav", wavBytes (wavLayout (64, 8, 768000)), "" },
        { "WAV of 32-bit floats at 8 kHz", ".wav", [] { auto f = wavLayout (2, 32, 8000); f.format = 3; return wavBytes (f); }(), "" },
        { "WAV of 24 bits", ".wav", wavBytes (wavLayout (2, 24, 96000)), "" },
        { "AIFF of 16 bits", ".aiff", aiffBytes (2, 16, 44100, 16, 64), "" },
        // Read to the end of the file, as a file cut short is.
        { "WAV claiming more data than the file holds", ".wav", wavBytes (claimsTooMuch), "" },
    };

    for (const auto& c : accepted)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.file (juce::String ("edge") + c.extension);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        const auto id = vxm::SampleCache::getSampleId (file.getFullPathName());

        vxm::SampleCache cache;
        cache.loadFile (file.getFullPathName());
        ASSERT_TRUE (waitFor ([&] { return isReady (cache.getAudioData (id)) || ! cache.takeFailedIds().empty(); }));
        EXPECT_TRUE (isReady (cache.getAudioData (id)));
    }
}

// The cap counts what something holds. A file that does not fit waits for
// the message thread's sweeps, which let go of what nothing holds any more;
// only audio still held refuses it.
TEST_F (SampleCacheTest, TheMemoryCapRefusesOnlyForAudioStillHeld)
{
    // 1000 frames are 8000 bytes as two float channels: two fit under the cap, the third does not.
    const juce::File files[] = { write ("one", SampleFormat::wav16, vxmtest::makeNoise (1, 1000, 1)),
                                 write ("two", SampleFormat::wav16, vxmtest::makeNoise (1, 1000, 2)),
                                 write ("three", SampleFormat::wav16, vxmtest::makeNoise (1, 1000, 3)) };
    int ids[3];
    for (int i = 0; i < 3; ++i)
        ids[i] = vxm::SampleCache::getSampleId (files[i].getFullPathName());

    const auto settled = [] (vxm::SampleCache& cache, int id)
    { return waitFor ([&] { return isReady (cache.getAudioData (id)) || cache.takeFailedIds().count (id) > 0; }); };

    // The first two loaded into a cache with room for two, and held.
    const auto loadTwo = [&] (vxm::SampleCache& cache, std::shared_ptr<vxm::AudioData> (&held)[2])
    {
        cache.setMemoryLimit (20000);

        for (int i = 0; i < 2; ++i)
        {
            cache.loadFile (files[i].getFullPathName());
            ASSERT_TRUE (settled (cache, ids[i]));
            held[i] = cache.getAudioData (ids[i]);
        }
    };

    {
        SCOPED_TRACE ("the first two held throughout");
        vxm::SampleCache cache;
        std::shared_ptr<vxm::AudioData> held[2];
        loadTwo (cache, held);
        ASSERT_FALSE (HasFatalFailure());

        cache.loadFile (files[2].getFullPathName());
        ASSERT_TRUE (settled (cache, ids[2]));
        EXPECT_EQ (cache.takeFailedIds(), std::set<int> { ids[2] });
        EXPECT_TRUE (cache.getFailureMessage (ids[2]).startsWith ("Not loaded: samples would take over"))
            << cache.getFailureMessage (ids[2]);
        EXPECT_TRUE (isReady (held[0]) && isReady (held[1]));
        EXPECT_EQ (cache.getBytesHeld(), 16000);

        // Once one is let go, asking again makes room: what nothing holds goes first.
        held[0].reset();
        cache.loadFile (files[2].getFullPathName());
        ASSERT_TRUE (settled (cache, ids[2]));
        EXPECT_TRUE (isReady (cache.getAudioData (ids[2])));
        EXPECT_FALSE (cache.contains (ids[0]));
        EXPECT_EQ (cache.getAudioData (ids[1]), held[1]);
        EXPECT_EQ (cache.getBytesHeld(), 16000);
    }

    {
        // As when a document replaces another: the third is asked for while
        // the first two are still held, and they are let go while it waits.
        SCOPED_TRACE ("the first two let go while the third waits");
        vxm::SampleCache cache;
        std::shared_ptr<vxm::AudioData> held[2];
        loadTwo (cache, held);
        ASSERT_FALSE (HasFatalFailure());

        cache.holdLoader (true);
        cache.loadFile (files[2].getFullPathName());
        held[0].reset();
        held[1].reset();
        cache.holdLoader (false);

        ASSERT_TRUE (settled (cache, ids[2]));
        EXPECT_TRUE (isReady (cache.getAudioData (ids[2])));
        EXPECT_FALSE (cache.hasLoadError());
        EXPECT_FALSE (cache.contains (ids[0]) || cache.contains (ids[1]));
        EXPECT_EQ (cache.getBytesHeld(), 8000);
    }
}

// Audio that nothing but the cache holds is let go by a sweep, and read from
// disk again when next asked for; a failure is kept, as a failure.
TEST_F (SampleCacheTest, AudioNothingHoldsIsReleasedAndReadAgainWhenAskedFor)
{
    const auto source = vxmtest::makeNoise (2, 20000);
    const auto file = write ("kick", SampleFormat::wav16, source);
    const auto missing = folder.file ("missing.wav");
    const auto id = vxm::SampleCache::getSampleId (file.getFullPathName());
    const auto missingId = vxm::SampleCache::getSampleId (missing.getFullPathName());

    vxm::SampleCache cache;
    cache.loadFile (file.getFullPathName());
    cache.loadFile (missing.getFullPathName());
    ASSERT_TRUE (waitFor ([&] { return isReady (cache.getAudioData (id)) && cache.takeFailedIds().count (missingId) > 0; }));
    const std::weak_ptr<vxm::AudioData> first = cache.getAudioData (id);
    EXPECT_EQ (cache.getBytesHeld(), 20000 * 2 * (juce::int64) sizeof (float));

    // Not yet: the rows that asked for it are read by broadcasts queued behind
    // the request, and a late timer thread can sweep twice before they come.
    cache.sweep();
    cache.sweep();
    EXPECT_TRUE (cache.contains (id));
    vxmtest::runPendingMessages();

    // Held elsewhere, it stays.
    {
        const auto holder = cache.getAudioData (id);
        cache.sweep();
        EXPECT_TRUE (cache.contains (id));
    }

    cache.sweep();
    EXPECT_FALSE (cache.contains (id));
    EXPECT_EQ (cache.getAudioData (id), nullptr);
    EXPECT_TRUE (first.expired());
    EXPECT_EQ (cache.getBytesHeld(), 0);

    // The failed file stays failed and reported, whatever the sweeps.
    EXPECT_TRUE (cache.contains (missingId));
    EXPECT_EQ (cache.takeFailedIds(), std::set<int> { missingId });

    // Asked for again: a new entry, read from the file, and no failure.
    cache.loadFile (file.getFullPathName());
    ASSERT_TRUE (waitFor ([&] { return isReady (cache.getAudioData (id)); }));
    EXPECT_EQ (countMismatches (cache.getAudioData (id)->buffer, source), 0);
    EXPECT_EQ (cache.takeFailedIds(), std::set<int> { missingId });
    EXPECT_FALSE (cache.isLoading());
}

} // namespace

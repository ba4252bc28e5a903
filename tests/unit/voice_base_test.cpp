// What every voice shares: a voice without sample data still ends with its
// step, note-off releases all six envelopes, a finished voice lets go of its
// data, only loaded data is taken, and the insert's output is kept finite.

#include "dsp/InsertFX.h"
#include "tests/common/AllocationCounter.h"
#include "tests/common/GeneratedVoiceData.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
using namespace vxmtest;

int rendersUntilDone (vxm::NoteBase& voice, int limit = 200000)
{
    for (int n = 1; n <= limit; ++n)
    {
        float left = 0.0f, right = 0.0f;
        voice.render (left, right, 0.0, 0.0, 0.0, 0.0, 0.0);

        if (voice.isDone())
            return n;
    }

    return -1;
}

TEST (VoiceBase, VoiceWithoutDataEndsWithItsStep)
{
    // Note setup gives a voice no data while the row's sample is loading or
    // failed. The voice stays silent but must still reach done, or it would
    // never go back to its pool.
    struct Case
    {
        const char* name;
        bool fixedLength;
        bool reusedAfterANote; // a voice that finished a note has dropped its data
        std::shared_ptr<vxm::AudioData> offered;
        int expectedRenders;
    };

    auto loading = std::make_shared<vxm::AudioData>(); // never becomes ready

    const Case cases[] {
        { "fresh voice, fixed length 2400", true, false, nullptr, 2401 },
        { "reused voice, fixed length 2400", true, true, nullptr, 2401 },
        { "data still loading, fixed length", true, false, loading, 2401 },
        { "fresh voice, free time, released after 1000", false, false, nullptr, 1000 + 480 + 1 },
        { "reused voice, free time", false, true, loading, 1000 + 480 + 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        vxm::StandardNote voice;
        setUpVoice (voice, nullptr);

        if (c.reusedAfterANote)
        {
            setUpVoice (voice, constantData (1000, 0.5f));
            voice.start();
            voice.noteOff();
            ASSERT_GT (rendersUntilDone (voice), 0);
            ASSERT_EQ (voice.getSampleId(), 0);
            setUpVoice (voice, nullptr);
        }

        // Note setup offers only data that the cache holds for the row.
        if (c.offered != nullptr)
            voice.setAudioData (c.offered);

        EXPECT_EQ (voice.getSampleId(), 0);

        if (c.fixedLength)
        {
            voice.amplitudeFixed = true;
            voice.fixedAmplitudeEnvelope.setLengthParameters (2400, 0.1, 0.0, 0.2, 0.5, 0.1);
        }
        else
        {
            voice.freeAmplitudeEnvelope.setTimeParameters (hostRate, 0.0, 0.0, 0.001, 1.0, 0.01);
        }

        voice.start();
        EXPECT_FALSE (voice.isDone());

        int renders = 0;
        if (! c.fixedLength)
        {
            for (const auto& frame : render (voice, 1000))
                ASSERT_TRUE (frame.left == 0.0f && frame.right == 0.0f);

            EXPECT_FALSE (voice.isDone()) << "a free-time voice waits for its release";
            voice.noteOff();
            renders = 1000;
        }

        renders += rendersUntilDone (voice);
        EXPECT_EQ (renders, c.expectedRenders);
    }
}

TEST (VoiceBase, FinishedVoiceDropsItsData)
{
    const auto data = makeData (4000, [] (int, int) { return 0.25f; }, 2, 48000, -77);
    vxm::StandardNote voice;
    setUpVoice (voice, data);
    voice.amplitudeFixed = true;
    voice.fixedAmplitudeEnvelope.setLengthParameters (500, 0.0, 0.0, 0.1, 0.5, 0.1);
    voice.start();

    EXPECT_EQ (voice.getSampleId(), -77);
    EXPECT_EQ (data.use_count(), 2);

    EXPECT_EQ (rendersUntilDone (voice), 501);
    EXPECT_TRUE (voice.isDone());
    EXPECT_EQ (voice.getSampleId(), 0);
    EXPECT_EQ (data.use_count(), 1) << "the voice holds no reference once done";

    // A finished voice keeps rendering silence until the Player collects it.
    for (const auto& frame : render (voice, 10))
        EXPECT_TRUE (frame.left == 0.0f && frame.right == 0.0f);
    EXPECT_TRUE (voice.isDone());
}

TEST (VoiceBase, SetAudioDataTakesOnlyLoadedData)
{
    const auto loaded = constantData (100, 0.5f);
    auto loading = std::make_shared<vxm::AudioData>();
    loading->id = 99;

    vxm::StandardNote voice;
    voice.setAudioData (loaded);
    EXPECT_EQ (voice.getSampleId(), 1234);

    voice.setAudioData (loading);
    EXPECT_EQ (voice.getSampleId(), 1234) << "data still loading leaves the voice as it was";

    loading->ready = true;
    voice.setAudioData (loading);
    EXPECT_EQ (voice.getSampleId(), 99);

    voice.setAudioData (nullptr);
    EXPECT_EQ (voice.getSampleId(), 0);
}

TEST (VoiceBase, NoteOffReleasesAllSixEnvelopes)
{
    vxm::StandardNote voice;
    setUpVoice (voice, constantData (1000, 0.5f));

    for (auto* envelope : { (vxm::EnvelopeBase*) &voice.fixedAmplitudeEnvelope, (vxm::EnvelopeBase*) &voice.fixedFilterEnvelope,
                            (vxm::EnvelopeBase*) &voice.fixedPitchEnvelope })
        envelope->setLengthParameters (1000, 0.1, 0.1, 0.1, 0.5, 0.1);

    voice.start();
    render (voice, 10);
    voice.noteOff();

    for (const auto* envelope : { (vxm::EnvelopeBase*) &voice.fixedAmplitudeEnvelope, (vxm::EnvelopeBase*) &voice.fixedFilterEnvelope,
                                  (vxm::EnvelopeBase*) &voice.fixedPitchEnvelope, (vxm::EnvelopeBase*) &voice.freeAmplitudeEnvelope,
                                  (vxm::EnvelopeBase*) &voice.freeFilterEnvelope, (vxm::EnvelopeBase*) &voice.freePitchEnvelope })
        EXPECT_EQ (envelope->getStage(), vxm::EnvelopeBase::releaseStage);
}

TEST (VoiceBase, ReleasedVoiceFadesToSilenceWithoutAClick)
{
    // Released early in its attack, with a sustain level of 0: the output still
    // falls in equal steps to 0 over the release, and the voice ends.
    vxm::StandardNote voice;
    setUpVoice (voice, constantData (48000, 0.5f));
    voice.freeAmplitudeEnvelope.setTimeParameters (hostRate, 0.1, 0.0, 0.1, 0.0, 0.01);
    voice.start();

    const auto attack = render (voice, 1200);
    ASSERT_NEAR (attack.back().left, 0.5 * 1199.0 / 4800.0, 1.0e-6);
    voice.noteOff();

    const auto release = leftOf (render (voice, 480));
    const auto levelAtRelease = 0.5 * 1200.0 / 4800.0;

    for (size_t n = 0; n < release.size(); ++n)
        ASSERT_NEAR (release[n], levelAtRelease * (1.0 - n / 480.0), 1.0e-6) << n;

    EXPECT_EQ (rendersUntilDone (voice), 1);
}

TEST (VoiceBase, RenderingAllocatesNothing)
{
    if (! AllocationCount::available)
        GTEST_SKIP() << "the sanitizer owns the allocator";

    // Loop with crossfade, filter on, modulation moving, a release and the end of
    // the note (which drops the data): not one allocation on the way.
    vxm::StandardNote voice;
    const auto data = sineData (48000, 440.0);
    setUpVoice (voice, data, 0);
    voice.loopEnabled = true;
    voice.loopFade = 0.5;
    voice.filter.setEnabled (true);
    voice.filterEnvelopeAmount = 0.3;
    voice.amplitudeFixed = true;
    voice.fixedAmplitudeEnvelope.setLengthParameters (20000, 0.1, 0.1, 0.1, 0.5, 0.2);
    voice.start();

    float left = 0.0f, right = 0.0f;
    long seen = 0;
    {
        AllocationCount count;

        for (int n = 0; n < 24000; ++n)
        {
            voice.render (left, right, 0.001 * (n % 100), 0.0, 0.0, n % 50, 0.0);

            if (n == 10000)
                voice.noteOff();
        }

        seen = count.seen();
    }

    EXPECT_EQ (seen, 0);
    EXPECT_TRUE (voice.isDone());
}

// An insert that breaks: its output is not a number.
class BrokenInsert final : public vxm::InsertBase
{
public:
    BrokenInsert() : vxm::InsertBase (vxm::InsertType::filter) {}
    void process (float& left, float& right, float) noexcept override
    {
        left = std::numeric_limits<float>::quiet_NaN();
        right *= 2.0f;
    }
    void prepare (double) override {}
    void reset() noexcept override {}
};

TEST (VoiceBase, InsertOutputIsKeptFinite)
{
    vxm::StandardNote voice;
    EXPECT_FALSE (voice.hasInsert());

    float left = 0.5f, right = 0.5f;
    voice.processInsert (left, right, 0.0f);
    EXPECT_EQ (left, 0.5f) << "no insert: the pair passes";

    BrokenInsert broken;
    voice.insert = &broken;
    EXPECT_TRUE (voice.hasInsert());
    voice.processInsert (left, right, 0.0f);
    EXPECT_EQ (left, 0.0f);
    EXPECT_EQ (right, 1.0f);

    // A run as the Player hands it over: every pair checked, a right side that
    // overflows to infinity silenced too, the finite ones passed as they are.
    const auto big = std::numeric_limits<float>::max();
    std::vector<float> lefts { 0.5f, -0.25f, 1.0f, 0.0f, 0.75f, 0.1f, 0.2f, 0.3f, 0.4f };
    std::vector<float> rights { 0.5f, big, -0.25f, -big, 0.0f, 0.125f, big, 1.0f, 2.0f };
    const std::vector<float> modulation (lefts.size(), 0.0f);
    voice.processInsertBlock (lefts.data(), rights.data(), modulation.data(), (int) lefts.size());

    for (size_t i = 0; i < lefts.size(); ++i)
        EXPECT_EQ (lefts[i], 0.0f) << i;

    const std::vector<float> expectedRights { 1.0f, 0.0f, -0.5f, 0.0f, 0.0f, 0.25f, 0.0f, 2.0f, 4.0f };
    EXPECT_EQ (rights, expectedRights);
}

TEST (VoiceBase, SampleRateReachesTheFilter)
{
    // At 96 kHz a 1 kHz cutoff gives half the integrator gain it has at 48 kHz.
    vxm::StandardNote voice;
    voice.setSampleRate (96000.0);
    EXPECT_EQ (voice.getSampleRate(), 96000.0);

    voice.filter.setCutoffFrequencyHz (1000.0f);
    EXPECT_NEAR (voice.filter.getG(), std::tan (3.14159265358979323846 * 1000.0 / 96000.0), 1.0e-6);
}
} // namespace

#pragma once

// The sequence tests both plug-in harnesses run on their built module, as one
// table: the play modes, inserts and arpeggios of PlaybackCases.h, and the
// step grid, pitch rows, an LFO and the sends of NoteSequence.h, the last four
// also at 44.1 and 96 kHz, where the host's rate sets the grid, the pitch a
// 48 kHz file plays at, the LFO's speed and the echo's delay. Each harness
// gives a small driver of its format (SequenceHost). Plain C++ and GoogleTest,
// like the CLAP harness.

#include "tests/common/PlaybackCases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vxmseq
{
struct Rendered
{
    std::vector<float> left, right;
};

/** When the instance gets the sequence's document: before the host activates
    it, or while it is active, as a host loads a project into a running plug-in. */
enum class Loading
{
    beforeActivation,
    whileActive
};

/** How a harness plays a sequence through its plug-in format. */
class SequenceHost
{
public:
    virtual ~SequenceHost() = default;

    /** Plays the sequence on a fresh instance, activated at the sequence's
        host rate for blocks of `blockSize`: its document handed over as the
        host's state, its samples waited for (they decode on the module's own
        thread, out of the host's sight), its notes on a running transport at
        its tempo from sample 0, in whole blocks. */
    virtual Rendered play (const Sequence& sequence, int blockSize, Loading loading) = 0;
};

/** A folder for the sequences' sample files, removed with its contents. */
struct SampleFolder
{
    SampleFolder()
    {
        path = std::filesystem::temp_directory_path()
               / ("vexmore-sequence-" + std::to_string (std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories (path);
    }

    ~SampleFolder() { std::filesystem::remove_all (path); }

    SampleFolder (const SampleFolder&) = delete;
    SampleFolder& operator= (const SampleFolder&) = delete;

    std::string file (const std::string& name) const { return (path / name).string(); }

    std::filesystem::path path;
};

/** The rates a test plays at where the host's rate changes what is heard. */
constexpr double hostRates[] { 48000.0, 44100.0, 96000.0 };

/** What a render of whole blocks holds for a sequence. */
inline size_t wholeBlocks (const Sequence& sequence, int blockSize)
{
    return (size_t) ((sequence.numSamples + blockSize - 1) / blockSize * blockSize);
}

inline std::string atRate (double hostRate)
{
    return describe ("at %g Hz", hostRate);
}

//==============================================================================
// Each play mode on a fresh instance; the in-process render test plays the
// same table, at the other rates too.
inline void eachPlayModeReadsWhereItShould (SequenceHost& host, const SampleFolder& folder)
{
    ASSERT_TRUE (writeWav (folder.file ("tones.wav"), threeToneFrames()));

    for (const auto& c : playModeCases())
    {
        SCOPED_TRACE (c.what);
        const auto out = host.play (playModeSequence (folder.file ("tones.wav"), c), 256, Loading::beforeActivation);
        EXPECT_EQ (segmentFaults (out.left, c), "");
    }
}

inline void eachInsertChangesItsNoteAsItsKindShould (SequenceHost& host, const SampleFolder& folder)
{
    int index = 0;

    for (const auto& c : insertCases())
    {
        SCOPED_TRACE (c.what);
        // A file of its own per case: a sample cache may outlive an instance.
        const auto name = "insert" + std::to_string (index++) + ".wav";
        ASSERT_TRUE (writeWav (folder.file (name), c.frames()));
        const auto out = host.play (insertSequence (folder.file (name), c), 256, Loading::beforeActivation);
        EXPECT_EQ (c.faults (out.left, insertNoteAt), "");
    }
}

inline void heldChordsArpeggiateInEachModesOrder (SequenceHost& host, const SampleFolder& folder)
{
    ASSERT_TRUE (writeWav (folder.file ("sine.wav"), arpeggioSineFrames()));

    for (const auto& c : arpeggioCases())
    {
        SCOPED_TRACE (c.what);
        const auto sequence = arpeggioSequence (folder.file ("sine.wav"), c);
        const auto out = host.play (sequence, 256, Loading::beforeActivation);
        EXPECT_EQ (arpeggioFaults (notesOfSteps (out.left, sequence.numSamples / arpeggioStep), c), "");
    }
}

// The first step sounds at the key's sample, the others on the grid the
// host's tempo, position and rate make.
inline void stepsSoundOnTheKeyAndOnTheTickGrid (SequenceHost& host, const SampleFolder& folder)
{
    ASSERT_TRUE (writeWav (folder.file ("click.wav"), clickFrames()));

    struct Case
    {
        double bpm, hostRate;
        Loading loading;
    };

    std::vector<Case> cases;

    for (const auto hostRate : hostRates)
        for (const auto bpm : { 120.0, 133.0 })
            cases.push_back ({ bpm, hostRate, Loading::beforeActivation });

    cases.push_back ({ 120.0, rate, Loading::whileActive });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (describe ("%g BPM ", c.bpm) + atRate (c.hostRate)
                      + (c.loading == Loading::whileActive ? ", loaded while active" : ""));
        const auto sequence = gridSequence (folder.file ("click.wav"), c.bpm, c.hostRate);
        const auto out = host.play (sequence, 256, c.loading);
        ASSERT_EQ (out.left.size(), wholeBlocks (sequence, 256));

        EXPECT_EQ (onsets (out.left), expectedGridOnsets (c.bpm, c.hostRate));
        EXPECT_EQ (onsets (out.right), expectedGridOnsets (c.bpm, c.hostRate));
        EXPECT_NEAR (out.left[(size_t) sequence.notes.front().at], 0.5f, 1.0e-6f);
    }
}

// A 48 kHz file keeps its pitch at every host rate.
inline void pitchRowsAndPanSetFrequencyAndLevel (SequenceHost& host, const SampleFolder& folder)
{
    ASSERT_TRUE (writeWav (folder.file ("sine.wav"), sineFrames()));

    for (const auto hostRate : hostRates)
    {
        SCOPED_TRACE (atRate (hostRate));
        const auto sequence = pitchSequence (folder.file ("sine.wav"), hostRate);
        const auto out = host.play (sequence, 512, Loading::beforeActivation);
        ASSERT_EQ (out.left.size(), wholeBlocks (sequence, 512));

        const auto at = [hostRate] (int64_t samples) { return (size_t) samplesAt (hostRate, samples); };
        EXPECT_NEAR (frequencyOf (out.right, at (2000), at (22000), hostRate), 480.0, 0.5);
        EXPECT_NEAR (frequencyOf (out.right, at (26000), at (46000), hostRate), 960.0, 1.0);
        EXPECT_NEAR (peakOf (out.right, at (2000), at (22000)), 0.5f, 0.005f);
        EXPECT_NEAR (peakOf (out.left, at (2000), at (22000)), 0.25f, 0.005f);
        EXPECT_NEAR (peakOf (out.left, at (26000), at (46000)), 0.25f, 0.005f);
    }
}

inline void anLfoRoutedToPanSwingsTheBalanceAtItsRate (SequenceHost& host, const SampleFolder& folder)
{
    constexpr double hertz = 4.0;
    ASSERT_TRUE (writeWav (folder.file ("constant.wav"), constantFrames (100000)));

    for (const auto hostRate : hostRates)
    {
        SCOPED_TRACE (atRate (hostRate));
        const auto sequence = lfoPanSequence (folder.file ("constant.wav"), hertz, hostRate);
        const auto out = host.play (sequence, 256, Loading::beforeActivation);
        ASSERT_EQ (out.left.size(), wholeBlocks (sequence, 256));
        const auto balance = balanceOf (out.left, out.right);
        const auto second = (size_t) sequence.numSamples;

        EXPECT_LT (distanceFromLfoBalance (balance, hertz, second, hostRate), 1.0e-3);
        EXPECT_NEAR (frequencyOf (balance, 0, second, hostRate), hertz, 0.01);
    }
}

// Each send, up on the step's effect row or by its parameter, leaves its
// effect's tail after the dry note; with every send at 0 nothing follows it.
// At the other rates, the effect rows: the echo still waits 250 ms.
inline void eachSendLeavesItsTailAfterTheNote (SequenceHost& host, const SampleFolder& folder)
{
    ASSERT_TRUE (writeWav (folder.file ("burst.wav"), burstFrames()));

    struct Case
    {
        Send send;
        bool byParameter;
        double hostRate;
    };

    std::vector<Case> cases;

    for (const auto hostRate : hostRates)
        for (const auto send : { Send::none, Send::delay, Send::reverb, Send::plate })
            for (const auto byParameter : { false, true })
                if (! (byParameter && (send == Send::none || hostRate != rate)))
                    cases.push_back ({ send, byParameter, hostRate });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (nameOf (c.send)) + (c.byParameter ? " by its parameter " : " on the effect row ")
                      + atRate (c.hostRate));
        const auto sequence = sendSequence (folder.file ("burst.wav"), c.send, c.byParameter, c.hostRate);
        const auto out = host.play (sequence, 512, Loading::beforeActivation);
        ASSERT_EQ (out.left.size(), wholeBlocks (sequence, 512));
        const auto tail = sendTailOf (out.left, out.right, c.hostRate);
        const SendSpans spans (c.hostRate);

        if (c.send == Send::none)
            EXPECT_EQ (tail.peak, 0.0f);
        else
            EXPECT_GT (tail.rms, 1.0e-3);

        if (c.send == Send::none || c.send == Send::delay)
            EXPECT_NEAR (peakOf (out.left, (size_t) spans.noteStart, (size_t) spans.noteEnd), 0.5f, 0.01f) << "the dry note";

        if (c.send == Send::delay)
        {
            EXPECT_EQ (tail.gap, 0.0f) << "the echo waits for the delay time";
            EXPECT_NEAR (tail.echo, 0.5f, 0.01f) << "the first echo repeats the note";
        }
    }
}

//==============================================================================
struct SequenceTest
{
    const char* name;
    void (*run) (SequenceHost& host, const SampleFolder& folder);
};

inline const std::vector<SequenceTest>& sequenceTests()
{
    static const std::vector<SequenceTest> tests {
        { "EachPlayModeReadsWhereItShould", eachPlayModeReadsWhereItShould },
        { "EachInsertChangesItsNoteAsItsKindShould", eachInsertChangesItsNoteAsItsKindShould },
        { "HeldChordsArpeggiateInEachModesOrder", heldChordsArpeggiateInEachModesOrder },
        { "StepsSoundOnTheKeyAndOnTheTickGrid", stepsSoundOnTheKeyAndOnTheTickGrid },
        { "PitchRowsAndPanSetFrequencyAndLevel", pitchRowsAndPanSetFrequencyAndLevel },
        { "AnLfoRoutedToPanSwingsTheBalanceAtItsRate", anLfoRoutedToPanSwingsTheBalanceAtItsRate },
        { "EachSendLeavesItsTailAfterTheNote", eachSendLeavesItsTailAfterTheNote },
    };

    return tests;
}

/** Names each instance of a harness's parameterised test after its sequence test. */
inline std::string nameOfSequenceTest (const ::testing::TestParamInfo<SequenceTest>& info)
{
    return info.param.name;
}
} // namespace vxmseq

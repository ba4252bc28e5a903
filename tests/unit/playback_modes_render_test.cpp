// The play modes, the insert effects and the arpeggiator heard through the
// Player: the tables the plug-in harnesses also play (PlaybackCases.h),
// rendered in process from the same documents, and note starts of every
// insert kind on both voice kinds counted for allocations.

#include "tests/common/AllocationCounter.h"
#include "tests/common/PlaybackCases.h"
#include "tests/common/RenderRig.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using namespace vxmtest;

/** Plays a sequence as the plug-in would: its parameters set, its rows in the
    lists (values as text, as a loaded document holds them), its notes at
    their samples on a running transport at its tempo. */
RenderedAudio playInProcess (const vxmseq::Sequence& sequence)
{
    RenderRig rig;
    rig.bpm = sequence.bpm;
    rig.hostRate = sequence.hostRate;

    for (const auto& [id, value] : sequence.document.parameters)
        rig.setValue (id, std::stof (value));

    const auto toProperties = [] (const vxmseq::Properties& properties)
    {
        juce::NamedValueSet set;

        for (const auto& [name, value] : properties)
            set.set (juce::Identifier (name), juce::String (value));

        return set;
    };

    for (const auto& row : sequence.document.sampleRows)
    {
        auto properties = toProperties (row);
        const auto path = properties[vxm::IDs::filename].toString();
        properties.remove (vxm::IDs::filename);
        rig.addSampleRow (path, properties);
    }

    auto& c = rig.controller;
    const std::pair<vxm::ListStateBase*, const std::vector<vxmseq::Properties>*> lists[] {
        { &c.getAmplitudeListState(), &sequence.document.amplitudeRows },
        { &c.getPitchListState(), &sequence.document.pitchRows },
        { &c.getFilterListState(), &sequence.document.filterRows },
        { &c.getEffectListState(), &sequence.document.effectRows },
    };

    for (const auto& [list, rows] : lists)
        for (const auto& row : *rows)
            rig.addRow (*list, toProperties (row));

    rig.prepare();

    MidiEvents events;

    for (const auto& note : sequence.notes)
    {
        if (note.on)
            events.noteOn (note.at, note.key);
        else
            events.noteOff (note.at, note.key);
    }

    return rig.render (sequence.numSamples, events);
}

class PlaybackRender : public ::testing::Test
{
protected:
    std::string write (const char* name, const std::vector<float>& frames)
    {
        const auto path = folder.file (name).getFullPathName().toStdString();
        EXPECT_TRUE (vxmseq::writeWav (path, frames));
        return path;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    ScratchFolder folder;
};

//==============================================================================
// Forward, reverse, looped and ping-pong, standard and stretched, at the
// host's time for the legato modes: which tone sounds when tells where each
// mode reads; the stretched modes keep the tones' pitch at every speed. A
// host at another rate hears the 48 kHz file as long and at the same pitch.
TEST_F (PlaybackRender, EachPlayModeReadsWhereItShould)
{
    const auto path = write ("tones.wav", vxmseq::threeToneFrames());

    for (const auto hostRate : { 48000.0, 44100.0, 96000.0 })
    {
        for (const auto& c : vxmseq::playModeCases())
        {
            SCOPED_TRACE (std::string (c.what) + vxmseq::describe (" at %g Hz", hostRate));
            const auto out = playInProcess (vxmseq::playModeSequence (path, c, hostRate));
            EXPECT_EQ (vxmseq::segmentFaults (out.left, c, hostRate), "");
            EXPECT_EQ (out.left, out.right) << "a centred mono sample sounds alike on both sides";
        }
    }
}

// Each insert kind on a sample row changes its note as that kind should: the
// probe's tones through the filters and the phasers, a tail after the note
// from the reverb, echoes from the delay, held samples from the crusher.
TEST_F (PlaybackRender, EachInsertChangesItsNoteAsItsKindShould)
{
    int index = 0;

    for (const auto& c : vxmseq::insertCases())
    {
        SCOPED_TRACE (c.what);
        const auto path = write (("insert" + std::to_string (index++) + ".wav").c_str(), c.frames());
        const auto out = playInProcess (vxmseq::insertSequence (path, c));

        EXPECT_EQ (c.faults (out.left, vxmseq::insertNoteAt), "");
        EXPECT_GT (vxmseq::peakOf (out.left, vxmseq::insertNoteAt, out.left.size()), 0.01f) << "heard";
        EXPECT_TRUE (out.allFinite());
    }
}

TEST_F (PlaybackRender, HeldChordsArpeggiateInEachModesOrder)
{
    const auto path = write ("sine.wav", vxmseq::arpeggioSineFrames());

    for (const auto& c : vxmseq::arpeggioCases())
    {
        SCOPED_TRACE (c.what);
        const auto sequence = vxmseq::arpeggioSequence (path, c);
        const auto out = playInProcess (sequence);
        const auto steps = sequence.numSamples / vxmseq::arpeggioStep;

        EXPECT_EQ (vxmseq::arpeggioFaults (vxmseq::notesOfSteps (out.left, steps), c), "");
    }
}

//==============================================================================
// A step at every tick of a fast grid, each starting a note: the twelve rows
// give each insert kind (and none) one standard and one stretched play mode.
// No note start allocates, from the very first note each voice plays.
TEST_F (PlaybackRender, NoteStartsOfEveryInsertOnBothVoiceKindsAllocateNothing)
{
    if (! AllocationCount::available)
        GTEST_SKIP() << "the sanitizer owns the allocator";

    RenderRig rig;
    rig.bpm = 1000.0; // a tick of 180 samples: a step in every block, often two
    rig.setBool ("safety_limit", true);
    rig.setValue ("filter_type", 4.0f);
    rig.setValue ("delay_send", 20.0f);
    rig.setValue ("reverb_send", 20.0f);
    rig.setValue ("plate_send", 20.0f);

    const auto path = write ("sine.wav", vxmseq::sineFrames (330.0));
    constexpr int numRows = 12;

    for (int row = 0; row < numRows; ++row)
        rig.addSampleRow (path, { { vxm::IDs::length, 1 }, { vxm::IDs::play_mode, row },
                                  { vxm::IDs::insert_type, row % 6 }, { vxm::IDs::loop_length, 500 } });

    rig.prepare();

    // Blocks without a note first, so only the notes' own work is left to count.
    rig.render (2 * RenderRig::blockSize);

    juce::MidiBuffer firstBlock, empty;
    firstBlock.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 3);

    constexpr int numBlocks = 400; // about 570 steps, each row about 47 times
    std::array<bool, numRows> rowsPlayed {};
    int freeStandardLeast = vxm::Player::voicesPerPool, freeStretchLeast = vxm::Player::voicesPerPool;
    juce::AudioBuffer<float> buffer (2, RenderRig::blockSize);
    long seen = 0;

    {
        AllocationCount count;

        for (int block = 0; block < numBlocks; ++block)
        {
            buffer.clear();
            rig.player.setBpm (rig.bpm);
            rig.player.process (buffer, block == 0 ? firstBlock : empty, rig.position, true);
            rig.position += RenderRig::blockSize;

            if (const auto row = rig.player.getCurrentSampleIndex(); juce::isPositiveAndBelow (row, numRows))
                rowsPlayed[(size_t) row] = true;

            freeStandardLeast = juce::jmin (freeStandardLeast, rig.player.getNumFreeStandardVoices());
            freeStretchLeast = juce::jmin (freeStretchLeast, rig.player.getNumFreeStretchVoices());
        }

        seen = count.seen();
    }

    EXPECT_EQ (seen, 0);

    for (int row = 0; row < numRows; ++row)
        EXPECT_TRUE (rowsPlayed[(size_t) row]) << "row " << row << " never played";

    // Both pools lent voices out, and never ran dry.
    EXPECT_LT (freeStandardLeast, vxm::Player::voicesPerPool);
    EXPECT_LT (freeStretchLeast, vxm::Player::voicesPerPool);
    EXPECT_GE (juce::jmin (freeStandardLeast, freeStretchLeast), 2);
}
} // namespace

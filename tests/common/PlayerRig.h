#pragma once

// A Player on a real Controller with its parameter layout in a parameter
// state, as the processor holds them, without the processor itself.

#include "engine/Player.h"
#include "model/Controller.h"
#include "plugin/VexmoreShared.h"
#include "tests/common/HostedParameters.h"
#include "tests/common/MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

namespace vxmtest
{
/** What the Controller asks of its plug-in, with a fixed answer each. */
class StubControllerHost : public vxm::ControllerHost
{
public:
    juce::String getStateAsText() override { return {}; }
    void restoreStateText (const juce::String&) override {}
    bool isEditingPlate() const override { return false; }
    float getUiScale() const override { return 1.0f; }
    juce::String getSkinName() const override { return "Default"; }
    int getCurrentView() const override { return view; }
    void setCurrentView (int newView) override { view = newView; }
    double getHostSampleRate() const override { return 48000.0; }
    double getTickLengthSamples() const override { return 1500.0; }
    juce::Colour getSkinColour (const juce::String&) const override { return {}; }

private:
    int view = 0;
};

/** Needs a message manager (juce::ScopedJuceInitialiser_GUI) for as long as it lives. */
struct PlayerRig
{
    static constexpr int blockSize = 64;
    static constexpr double sampleRate = 48000.0;

    StubControllerHost host;
    vxm::Controller controller { &host };
    vxm::Player player { &controller };
    HostedParameters parameters { player.getParameters().createParameterLayout() };

    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    juce::int64 samplePosition = 0;

    void prepare() { player.prepare (blockSize, sampleRate); }

    void runBlock()
    {
        buffer.clear();
        player.process (buffer, midi, samplePosition, true);
        samplePosition += blockSize;
    }

    /** Lets posted calls and change broadcasts arrive. */
    static void deliverMessages() { vxmtest::runPendingMessages(); }

    /** Appends a row that holds only the given properties, as an old or hand-made
        document may, and keeps the list's id lookup in step. */
    static juce::ValueTree appendBareRow (vxm::ListStateBase& list, const juce::NamedValueSet& properties)
    {
        juce::ValueTree row (vxm::IDs::Row);

        for (const auto& property : properties)
            row.setProperty (property.name, property.value, nullptr);

        list.getState().appendChild (row, nullptr);
        list.rebuildRowIndex();
        return row;
    }

    /** Rebuilds one list now, as its broadcast would, and takes it as a block start would. */
    void rebuildAndTake (vxm::ListStateBase& list)
    {
        player.changeListenerCallback (&list);
        runBlock();
    }
};

} // namespace vxmtest

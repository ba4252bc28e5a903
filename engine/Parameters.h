#pragma once

#include "qlw/lfo/LFOwithParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vxm
{
/** Non-owning pointers to every plug-in parameter, so the engine reads values
    without looking anything up by id. The parameter state owns the parameters;
    the pointers are valid from createParameterLayout until that state is gone.
    Values are the parameters' own atomics, so the audio thread reads them freely. */
class Parameters
{
public:
    /** Builds the five LFOs; the parameter pointers stay null until the layout is made. */
    Parameters();

    /** Creates all 76 parameters in the order the host lists them, points every
        member here at its parameter and hands ownership to the returned layout.
        Called once per processor, before the parameter state exists. Defined with
        the plug-in's value texts in plugin/ParameterLayout.cpp. */
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** The LFO for modulation source `index` + 1 (index 0 ... 4). */
    qlw::Legacy::LFOwithParameters& getLfo (int index) noexcept;

    juce::AudioParameterBool* autoAdvance = nullptr;
    juce::AudioParameterChoice* timing = nullptr;
    juce::AudioParameterFloat* gain = nullptr;
    juce::AudioParameterFloat* filterOffset = nullptr;
    juce::AudioParameterChoice* filterRange = nullptr;
    juce::AudioParameterChoice* filterType = nullptr;
    juce::AudioParameterFloat* filterCutoff = nullptr;
    juce::AudioParameterFloat* filterResonance = nullptr;
    juce::AudioParameterFloat* filterDrive = nullptr;
    juce::AudioParameterChoice* filterEnvSource = nullptr;
    juce::AudioParameterFloat* filterEnvAmount = nullptr;
    juce::AudioParameterChoice* arpMode = nullptr;
    juce::AudioParameterInt* arpOctaves = nullptr;
    juce::AudioParameterFloat* macro1 = nullptr;
    juce::AudioParameterFloat* macro2 = nullptr;
    juce::AudioParameterFloat* macro3 = nullptr;
    juce::AudioParameterFloat* macro4 = nullptr;
    juce::AudioParameterFloat* delaySend = nullptr;
    juce::AudioParameterFloat* reverbSend = nullptr;
    juce::AudioParameterFloat* plateSend = nullptr;
    juce::AudioParameterFloat* delayTime = nullptr;      // milliseconds, or a sync position when delaySync is on
    juce::AudioParameterFloat* delayFeedback = nullptr;
    juce::AudioParameterBool* delaySync = nullptr;
    juce::AudioParameterBool* delayPingPong = nullptr;
    juce::AudioParameterFloat* reverbSize = nullptr;
    juce::AudioParameterFloat* reverbDamping = nullptr;
    juce::AudioParameterFloat* reverbWidth = nullptr;
    juce::AudioParameterBool* reverbFreeze = nullptr;
    juce::AudioParameterFloat* plateDamping = nullptr;   // hertz
    juce::AudioParameterFloat* plateSize = nullptr;
    juce::AudioParameterFloat* plateDecay = nullptr;
    juce::AudioParameterFloat* plateLowpass = nullptr;   // hertz
    juce::AudioParameterFloat* platePredelay = nullptr;  // seconds
    juce::AudioParameterBool* safetyLimit = nullptr;
    juce::AudioParameterFloat* safetyLimitHold = nullptr;    // milliseconds
    juce::AudioParameterFloat* safetyLimitRelease = nullptr; // milliseconds

    qlw::Legacy::LFOwithParameters lfo1 { "LFO 1", "lfo1", 15.0f, 100.0f, 0.1f };
    qlw::Legacy::LFOwithParameters lfo2 { "LFO 2", "lfo2", 30.0f, 100.0f, 0.5f };
    qlw::Legacy::LFOwithParameters lfo3 { "LFO 3", "lfo3", 120.0f, 100.0f, 1.0f };
    qlw::Legacy::LFOwithParameters lfo4 { "LFO 4", "lfo4", 300.0f, 100.0f, 2.0f };
    qlw::Legacy::LFOwithParameters lfo5 { "LFO 5", "lfo5", 900.0f, 100.0f, 5.0f };

private:
    JUCE_DECLARE_NON_COPYABLE (Parameters)
};
} // namespace vxm

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vxm
{
class Controller;

/** Placeholder for the LFO page (600 x 240 at UI scale 1): the window places it;
    its tabs and modulation matrix come later. */
class LFOControls : public juce::Component
{
public:
    LFOControls (juce::AudioProcessorValueTreeState& state, Controller& controller);

    /** Reads the skin switch "LightKnobs" itself. */
    void setLightKnobs();
    /** Value popups with offsets 208 x and 370 x the UI scale. */
    void updateSliderPopups();

private:
    juce::AudioProcessorValueTreeState& state;
    Controller& controller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOControls)
};
} // namespace vxm

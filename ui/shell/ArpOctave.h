#pragma once

#include "ui/shell/OctaveButton.h"
#include "ui/shell/ParameterSelector.h"

#include <array>
#include <memory>

namespace vxm
{

/** The arpeggiator's octave range ("arp_oct", 0 to 3) as four radio buttons
    that share their outlines. */
class ArpOctave : public ParameterSelector
{
public:
    ArpOctave (juce::AudioProcessorValueTreeState& state, const juce::String& paramID, Controller* controller);
    ~ArpOctave() override;

    int getOctave() const noexcept { return octave.load(); }
    OctaveButton& getButton (int index) { return *buttons[(size_t) index]; }

    void valueChanged (float value) override;
    void timerCallback() override;
    void resized() override;

private:
    std::atomic<int> octave { 0 };
    std::array<std::unique_ptr<OctaveButton>, 4> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArpOctave)
};

} // namespace vxm

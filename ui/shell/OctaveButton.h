#pragma once

#include "model/Controller.h"
#include "qlw/layout/LayoutHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VexmoreAudioProcessor;

namespace vxm
{

/** One of the arpeggiator's four octave-range buttons: it shows its number
    and is amber while on. The four form one radio group. */
class OctaveButton : public juce::ToggleButton
{
public:
    static constexpr int radioGroup = 1000;

    explicit OctaveButton (int octave);
    ~OctaveButton() override;

    int getOctave() const noexcept { return octave; }

    /** Set by the owner; the number's size follows its UI scale. */
    Controller* controller = nullptr;

    void paintButton (juce::Graphics&, bool isMouseOverButton, bool isButtonDown) override;

private:
    const int octave;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OctaveButton)
};

} // namespace vxm

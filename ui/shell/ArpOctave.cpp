#include "ui/shell/ArpOctave.h"

namespace vxm
{
ArpOctave::ArpOctave (juce::AudioProcessorValueTreeState& s, const juce::String& id, Controller* c)
    : ParameterSelector (s, id, c)
{
    for (int number = 0; number < (int) buttons.size(); ++number)
    {
        auto& button = buttons[(size_t) number];
        button = std::make_unique<OctaveButton> (number);
        button->controller = c;
        button->onClick = [this, number] { writeUserEdit ((float) number); };
        addAndMakeVisible (*button);
    }

    startFollowing();

    // The stored range is lit in the first picture, not a tick later.
    timerCallback();
}

ArpOctave::~ArpOctave()
{
    stopTimer();
    detach();
}

void ArpOctave::valueChanged (float value)
{
    const juce::ScopedLock scopedLock (lock);
    const juce::ScopedValueSetter<bool> applying (updating, true);
    octave = (int) value;
    dirty = true;
}

void ArpOctave::timerCallback()
{
    if (! dirty.exchange (false))
        return;

    // The radio group turns the other three off.
    if (const int current = octave.load(); current >= 0 && current < (int) buttons.size())
        buttons[(size_t) current]->setToggleState (true, juce::dontSendNotification);
}

void ArpOctave::resized()
{
    // Neighbours overlap by a pixel so they share one outline.
    const int width = (getWidth() + 3) / 4;

    for (int k = 0; k < (int) buttons.size(); ++k)
        buttons[(size_t) k]->setBounds (k * (width - 1), 0, width, getHeight());
}

} // namespace vxm

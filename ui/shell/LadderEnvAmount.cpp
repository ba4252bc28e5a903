#include "ui/shell/LadderEnvAmount.h"

#include "qlw/utility/QlwShared.h"

namespace vxm
{
LadderEnvAmount::LadderEnvAmount (juce::AudioProcessorValueTreeState& s, const juce::String& id, Controller* c)
    : ParameterSelector (s, id, c)
{
    startFollowing();
}

LadderEnvAmount::~LadderEnvAmount()
{
    stopTimer();
    detach();
}

float LadderEnvAmount::getValue() const
{
    const juce::ScopedLock scopedLock (lock);
    return value;
}

juce::String LadderEnvAmount::amountText (float amount)
{
    auto number = juce::String (amount * 100.0f, 1);

    // A hair below zero still reads as no amount, not as "-0.0%".
    if (number == "-0.0")
        number = "0.0";

    return (amount > 0.0f ? "+" : "") + number + "%";
}

void LadderEnvAmount::valueChanged (float newValue)
{
    const juce::ScopedLock scopedLock (lock);
    const juce::ScopedValueSetter<bool> applying (updating, true);
    value = newValue;
    dirty = true;
}

void LadderEnvAmount::timerCallback()
{
    if (edited.exchange (false))
        writeUserEdit (getValue());

    if (dirty.exchange (false) || dragging)
        repaint();
}

void LadderEnvAmount::paint (juce::Graphics& g)
{
    juce::Colour colour;

    // Disabled reads dimmer than the white beside it, yet still reads at the
    // small sizes, where the thin strokes never reach their full colour.
    if (! isEnabled())
        colour = getSkinColour ("ColourWhiteHover");
    else if (dragging)
        colour = juce::Colour (0xffefa521);
    else
        colour = getSkinColour (isMouseOver() ? "ColourWhiteHover" : "ColourWhite");

    g.setColour (colour);
    g.setFont (qlw::Fonts::regular ((float) getHeight()));
    g.drawText (amountText (getValue()), getLocalBounds(), juce::Justification::centred, true);
}

void LadderEnvAmount::nudge (float amount)
{
    const juce::ScopedLock scopedLock (lock);
    value = juce::jlimit (-1.0f, 1.0f, value + amount);
    edited = true;
}

void LadderEnvAmount::mouseDown (const juce::MouseEvent& e)
{
    // The whole press is one undo step, whatever it turns out to be.
    controller->getUndo().suspended = true;

    if (isEnabled() && e.mods.isLeftButtonDown())
    {
        dragging = true;
        lastY = e.y;
    }
}

void LadderEnvAmount::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // One pixel upwards is 1 %, or 0.1 % with Ctrl for fine work.
    nudge ((float) (lastY - e.y) / (e.mods.isCommandDown() ? 1000.0f : 100.0f));
    lastY = e.y;
}

void LadderEnvAmount::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    controller->getUndo().suspended = false;
}

void LadderEnvAmount::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    nudge (e.mods.isCommandDown() ? wheel.deltaY / 20.0f : wheel.deltaY);
}

void LadderEnvAmount::enablementChanged()
{
    repaint();
}

} // namespace vxm

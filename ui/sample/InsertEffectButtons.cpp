#include "ui/sample/InsertEffectButtons.h"

#include "model/Controller.h"
#include "qlw/graphics/Contrast.h"
#include "qlw/utility/QlwShared.h"

namespace vxm::InsertEffectButtons
{
namespace
{
constexpr float labelHeight = 15.0f;

juce::Font labelFont (float scale)
{
    return qlw::Fonts::regular().withHeight (qlw::Fonts::readableHeight (labelHeight * scale));
}
} // namespace

IEButtonBase::IEButtonBase (Controller* c) : controller (c)
{
    setRepaintsOnMouseActivity (true);
}

IEButtonBase::~IEButtonBase() = default;

int IEButtonBase::getLabelWidthOf (const juce::String& label) const
{
    return juce::roundToInt (qlw::Utils::getTextWidth (label, labelFont (controller->getUIScale())));
}

void IEButtonBase::mouseUp (const juce::MouseEvent& event)
{
    if (! active && event.mods.isLeftButtonDown() && onClick != nullptr)
        onClick (event);
}

void IEButtonBase::drawButton (juce::Graphics& g, juce::Colour background, juce::Colour hover,
                               juce::Colour activeColour, int insertType, const juce::String& label, bool rightEdge)
{
    const auto row = controller->getSingleSelected (SelectionModel::samples);
    active = row != -1 && controller->getSampleListState().getInsertType (row) == insertType;

    if (active)
    {
        g.setColour (activeColour);
        setMouseCursor (juce::MouseCursor::NormalCursor);
    }
    else
    {
        g.setColour (isMouseOver (false) ? hover : background);
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }
    g.fillRect (getLocalBounds());

    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (layout->getColour ("ColourBlack"));
    g.drawLine (0.0f, 0.0f, w, 0.0f, 1.0f);
    g.drawLine (0.0f, 0.0f, 0.0f, h, 1.0f);
    g.drawLine (0.0f, h, w, h, 1.0f);
    if (rightEdge)
        g.drawLine (w, 0.0f, w, h, 1.0f);

    g.setFont (labelFont (controller->getUIScale()));
    // Dark text on a lit button unless its colour is too dark for it to read.
    const auto litText = qlw::readableTextColour (juce::Colours::black.withAlpha (0.8f),
                                                  layout->getColour ("ColourWaveformBG").overlaidWith (activeColour));
    g.setColour (active ? litText : layout->getColour ("ColourWhite"));
    g.drawText (label, getLocalBounds(), juce::Justification::centred, true);
}

void None::paint (juce::Graphics& g)
{
    drawButton (g, layout->getColour ("ColourNoneButtonBG"), layout->getColour ("ColourNoneButtonBG_hover"),
                layout->getColour ("ColourNoneButtonBG_active"), insertType, "None", false);
}

void Filter::paint (juce::Graphics& g)
{
    drawButton (g, layout->getColour ("ColourFilterButtonBG"), layout->getColour ("ColourFilterButtonBG_hover"),
                layout->getColour ("ColourFilterButtonBG_active"), insertType, "Filter", false);
}

void Phaser::paint (juce::Graphics& g)
{
    drawButton (g, layout->getColour ("ColourPhaserButtonBG"), layout->getColour ("ColourPhaserButtonBG_hover"),
                layout->getColour ("ColourPhaserButtonBG_active"), insertType, "Phaser", false);
}

void Reverb::paint (juce::Graphics& g)
{
    drawButton (g, layout->getColour ("ColourReverbButtonBG"), layout->getColour ("ColourReverbButtonBG_hover"),
                layout->getColour ("ColourReverbButtonBG_active"), insertType, "Reverb", false);
}

void Delay::paint (juce::Graphics& g)
{
    drawButton (g, layout->getColour ("ColourDelayButtonBG"), layout->getColour ("ColourDelayButtonBG_hover"),
                layout->getColour ("ColourDelayButtonBG_active"), insertType, "Delay", false);
}

void BitCrush::paint (juce::Graphics& g)
{
    drawButton (g, layout->getColour ("ColourBitCrushButtonBG"), layout->getColour ("ColourBitCrushButtonBG_hover"),
                layout->getColour ("ColourBitCrushButtonBG_active"), insertType, "Crush", true);
}
} // namespace vxm::InsertEffectButtons

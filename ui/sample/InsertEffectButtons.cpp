/*
 * Draws the insert-type buttons and decides which clicks count. On construction a button looks up
 * its label and colour stem in a fixed table and keeps a reference to that entry. paint compares
 * the type of the single selected sample row with the button's own and stores the result in
 * active. mouseUp relies on that flag, so a change of selection or type takes effect for clicks
 * only after a repaint.
 */
#include "ui/sample/InsertEffectButtons.h"

#include "model/Controller.h"
#include "model/InsertKinds.h"
#include "qlw/graphics/Contrast.h"
#include "qlw/utility/QlwShared.h"

namespace vxm::InsertEffectButtons
{
namespace
{
constexpr float labelHeight = 15.0f;

juce::Font labelFont (float scale)
{
    return qlw::Fonts::regular (labelHeight, scale);
}

// The strip from the left; each kind's button carries the kind's own name.
const IEButtonBase::Look looks[] {
    { InsertType::none, "None", "ColourNoneButtonBG", false },
    { InsertType::filter, InsertKind<InsertType::filter>::name, "ColourFilterButtonBG", false },
    { InsertType::phaser, InsertKind<InsertType::phaser>::name, "ColourPhaserButtonBG", false },
    { InsertType::reverb, InsertKind<InsertType::reverb>::name, "ColourReverbButtonBG", false },
    { InsertType::delay, InsertKind<InsertType::delay>::name, "ColourDelayButtonBG", false },
    { InsertType::crush, InsertKind<InsertType::crush>::name, "ColourBitCrushButtonBG", true },
};
// An insert kind added to the table needs its label and skin colours here.
static_assert (std::size (looks) == (size_t) numInsertTypes, "one look per insert type");

const IEButtonBase::Look& lookOf (int insertType)
{
    // The search goes by type, not by index. An unknown type asserts in debug builds and otherwise
    // gets the None entry, so getInsertType then reports none too.
    for (const auto& look : looks)
        if (look.insertType == insertType)
            return look;
    jassertfalse; // a button for a type the strip doesn't have
    return looks[0];
}
} // namespace

IEButtonBase::IEButtonBase (Controller* c, int insertType) : controller (c), look (lookOf (insertType))
{
    setRepaintsOnMouseActivity (true);
}

IEButtonBase::~IEButtonBase() = default;

int IEButtonBase::getInsertType() const noexcept { return look.insertType; }

int IEButtonBase::getLabelWidthOf (const juce::String& label) const
{
    // Uses the same font as paint, so the strip's layout follows the text as drawn at the current
    // UI scale.
    return juce::roundToInt (qlw::Utils::getTextWidth (label, labelFont (controller->getUIScale())));
}

int IEButtonBase::getLabelWidth() const
{
    return getLabelWidthOf (look.label);
}

void IEButtonBase::mouseUp (const juce::MouseEvent& event)
{
    // JUCE still reports the released button as down in a mouseUp event, which is why the
    // left-button test works here. Calling an empty std::function would throw, hence the null
    // check.
    if (! active && event.mods.isLeftButtonDown() && onClick != nullptr)
        onClick (event);
}

void IEButtonBase::paint (juce::Graphics& g)
{
    const auto stem = juce::String (look.colours);
    const auto background = layout->getColour (stem), hover = layout->getColour (stem + "_hover"),
               activeColour = layout->getColour (stem + "_active");

    const auto row = controller->getSingleSelected (SelectionModel::samples);
    // Without a single selected row the test stops at -1 before reading any row, and no button is
    // lit, not even None.
    active = row != -1 && controller->getSampleListState().getInsertType (row) == look.insertType;

    if (active)
    {
        g.setColour (activeColour);
        // The cursor is set while painting because the lit state is settled only here; a lit
        // button ignores clicks and so shows the normal arrow.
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
    // Each button draws its top, left and bottom lines; its right border is the left line of its
    // neighbour, so only the last one needs a line of its own.
    g.drawLine (0.0f, 0.0f, w, 0.0f, 1.0f);
    g.drawLine (0.0f, 0.0f, 0.0f, h, 1.0f);
    g.drawLine (0.0f, h, w, h, 1.0f);
    if (look.rightEdge)
        g.drawLine (w, 0.0f, w, h, 1.0f);

    g.setFont (labelFont (controller->getUIScale()));
    // Dark text on a lit button unless its colour is too dark for it to read.
    const auto litText = qlw::readableTextColour (juce::Colours::black.withAlpha (0.8f),
                                                  layout->getColour ("ColourWaveformBG").overlaidWith (activeColour));
    // The lit text was chosen against the active colour laid over the waveform background, which
    // matters when that colour is translucent. Unlit labels skip that choice.
    g.setColour (active ? litText : layout->getColour ("ColourWhite"));
    g.drawText (look.label, getLocalBounds(), juce::Justification::centred, true);
}

} // namespace vxm::InsertEffectButtons

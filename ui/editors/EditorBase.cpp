/*
 * Paints what the step editors have in common and wires up their envelope knobs. For a row's
 * envelope, drawEnvelopeView gets the plot area from drawEnvelopeFrame, has getEnvelopeWidths turn
 * the stages into pixels and hands both to drawEnvelope. paintFrame supplies the background,
 * taking the skin picture from a cache that holds one image and is renewed when a late load
 * arrives. EnvelopeKnobs works on sliders it only refers to: configure sets their ranges, onChange
 * installs their callbacks, and those call limit before writing a timed stage of a fixed-length
 * row.
 */
#include "ui/editors/EditorBase.h"

#include "model/ContentFolder.h"
#include "qlw/graphics/Contrast.h"
#include "qlw/graphics/SkinPicture.h"
#include "qlw/uikit/KnobSlider.h"
#include "qlw/utility/Fonts.h"

#include <cmath>

namespace vxm
{
EditorBase::EditorBase() = default;
EditorBase::~EditorBase() = default;

// The plot takes the middle half of the width in the upper half of the editor. At scale 1 an
// editor of 1000 by 400 gives 500 by 200 at x 250, and the margin of 10 leaves 480 by 180 at (260,
// 10). The graphics colour is left at the line colour afterwards.
juce::Rectangle<int> EditorBase::drawEnvelopeFrame (juce::Graphics& g, double scale)
{
    auto area = getLocalBounds();
    area.removeFromBottom ((int) (area.getHeight() * 0.5));
    const auto side = (int) (area.getWidth() / 4);
    area.removeFromLeft (side);
    area.removeFromRight (side);
    area = area.reduced ((int) (10 * scale));

    g.setColour (layout->getColour ("ColourUILines"));
    const auto x = (float) area.getX(), y = (float) area.getY();
    const auto w = (float) area.getWidth(), h = (float) area.getHeight();
    const auto t = (float) (5 * scale);
    // The axes run past the corners by t, which makes the small ticks at the origin, at full level
    // and at the right end.
    g.drawLine (x, y, x, y + h + t, 1.0f);
    g.drawLine (x - t, y + h, x + w, y + h, 1.0f);
    g.drawLine (x - t, y, x, y, 1.0f);
    g.drawLine (x + w, y + h, x + w, y + h + t, 1.0f);
    return area;
}

// Each stage edge is the previous edge plus a width, and the release has no width of its own: it
// falls from the sustain edge to the right side of the area. A sustainLevel of 1 lies on the top
// line and 0 on the base line. Nothing is clamped here, so the widths have to fit the area
// already.
void EditorBase::drawEnvelope (juce::Graphics& g, juce::Rectangle<int> area, int attackWidth, int holdWidth,
                               int decayWidth, double sustainLevel, int sustainWidth)
{
    const auto x = (float) area.getX(), y = (float) area.getY();
    const auto h = (float) area.getHeight();
    const auto sustainY = y + h * (float) (1.0 - sustainLevel);
    const auto attackX = x + (float) attackWidth;
    const auto holdX = attackX + (float) holdWidth;
    const auto decayX = holdX + (float) decayWidth;
    const auto sustainX = decayX + (float) sustainWidth;

    juce::Path shape;
    shape.startNewSubPath (x, y + h);
    shape.lineTo (attackX, y);
    shape.lineTo (holdX, y);
    shape.lineTo (decayX, sustainY);
    shape.lineTo (sustainX, sustainY);
    shape.lineTo ((float) area.getRight(), y + h);
    shape.closeSubPath();
    g.fillPath (shape);

    // The fill above needed the caller's colour, so the line colour may only be set after it.
    g.setColour (layout->getColour ("ColourUILines"));
    const float dashes[] { 2.0f, 5.0f };
    g.drawDashedLine ({ attackX, y, attackX, y + h }, dashes, 2, 1.0f);
    g.drawDashedLine ({ holdX, y, holdX, y + h }, dashes, 2, 1.0f);
    g.drawDashedLine ({ decayX, sustainY, decayX, y + h }, dashes, 2, 1.0f);
    g.drawDashedLine ({ sustainX, sustainY, sustainX, y + h }, dashes, 2, 1.0f);
}

// Sustain gets whatever width the four timed stages leave. A fixed row with attack, decay and
// release at 0.25 and no hold, 400 pixels wide, gives 100, 0, 100 and a sustain of 100. A free row
// with attack 1, decay 1 and release 2 gives 100, 0, 100 and a sustain of 0, since its stages
// always fill the width.
EditorBase::EnvelopeWidths EditorBase::getEnvelopeWidths (bool fixedLength, double attack, double hold,
                                                          double decay, double release, int width)
{
    const auto w = (double) width;
    double a = 0, h = 0, d = 0, r = 0;

    if (fixedLength)
    {
        a = attack * w;
        h = hold * w;
        d = decay * w;
        r = release * w;
    }
    else
    {
        // If the sum is zero or not finite, all four widths stay 0 and the sustain takes the full
        // width.
        const auto sum = attack + hold + decay + release;
        // All four stages at zero: nothing to divide, the envelope is instant.
        if (sum > 0.0 && std::isfinite (sum))
        {
            a = attack / sum * w;
            h = hold / sum * w;
            d = decay / sum * w;
            r = release / sum * w;
        }
    }

    // Converting NaN or an oversized double to int is undefined, so non-finite values become 0 and
    // the others are limited first. The lower limit is -w because fixed stages that add up to more
    // than 1 make the remainder negative.
    auto toPixels = [w] (double v) { return std::isfinite (v) ? (int) juce::jlimit (-w, w, v) : 0; };
    return { toPixels (a), toPixels (h), toPixels (d), toPixels (w - a - h - d - r) };
}

juce::Colour EditorBase::getEnvelopeColour (bool fixedLength)
{
    const auto orange = juce::Colour (239, 165, 33);
    return (fixedLength ? orange : orange.withRotatedHue (0.3f)).withAlpha (0.5f);
}

void EditorBase::drawEnvelopeView (juce::Graphics& g, double scale, bool fixedLength, double attack, double hold,
                                   double decay, double sustain, double release)
{
    const auto area = drawEnvelopeFrame (g, scale);
    const auto widths = getEnvelopeWidths (fixedLength, attack, hold, decay, release, area.getWidth());
    // The colour has to be set between the two calls, because drawEnvelopeFrame leaves the line
    // colour behind and drawEnvelope fills with the current one.
    g.setColour (getEnvelopeColour (fixedLength));
    drawEnvelope (g, area, widths.attack, widths.hold, widths.decay, sustain, widths.sustain);
}

juce::String EditorBase::timeToText (double seconds)
{
    // The comparison uses the unrounded value, so exactly 0.2 reads "0.20s" while 0.1999 reads
    // "199.9ms".
    if (seconds < 0.2)
        return juce::String (seconds * 1000.0, 1) + "ms";
    return juce::String (seconds, 2) + "s";
}

// The range comes first because setValue clamps to it. The interval of 0 makes the knob
// continuous, and the starting value is set silently so that no row is written during set-up.
void EditorBase::configureKnob (juce::Slider& knob, double minimum, double maximum, double defaultValue,
                                int markers, int markerStyle, std::function<juce::String (double)> valueText)
{
    knob.setRange (minimum, maximum, 0.0);
    knob.setValue (defaultValue, juce::dontSendNotification);
    knob.setDoubleClickReturnValue (true, defaultValue, juce::ModifierKeys::altModifier);
    knob.textFromValueFunction = std::move (valueText);
    // Only the kit's own knobs have a ring of dots; any other slider skips this and keeps the rest
    // of the set-up.
    if (auto* kit = dynamic_cast<qlw::UIKit::KnobSlider*> (&knob))
    {
        kit->setNumMarkers (markers);
        kit->setMarkerStyle (markerStyle);
    }
}

juce::Rectangle<int> EditorBase::getHeadingArea (double s) const
{
    const auto W = getWidth(), H = getHeight();
    // Only the last two numbers of this layout entry are used here, as an x and y offset and not
    // as a size. With the defaults at scale 1 the heading area moves 30 to the left and 10 down.
    const auto p = layout->getPosition ("preview_step_position", { 10, 195, -30, 10 });
    return juce::Rectangle<int> (0, (int) (H * 0.5), (int) (W * 0.3), H - (int) (H * 0.5))
        .translated ((int) (p.getWidth() * s), (int) (p.getHeight() * s));
}

// This fills the whole component, so it has to run before the envelope and the labels are painted.
void EditorBase::paintFrame (juce::Graphics& g, double s, const juce::String& skinName, const juce::String& heading,
                             const juce::String& rowNoun, bool singleRow, bool severalRows, bool stretchPanelToHalf)
{
    const auto H = getHeight();

    g.fillAll (layout->getColour ("ColourWaveformBG"));

    // The size key must name everything the size lambda depends on. The stretched picture also
    // depends on the editor's height, so H joins the scale in the key; without it a resize would
    // keep showing the old picture.
    const auto& panel = getPanelImage (skinName, juce::String (s) + (stretchPanelToHalf ? "x" + juce::String (H) : ""),
                                       [s, H, stretchPanelToHalf] (int width, int height)
                                       {
                                           return juce::Point<int> ((int) (width * s),
                                                                    stretchPanelToHalf ? (int) (H * 0.5) : (int) (height * s));
                                       });
    // The image can be invalid, for instance while it is still being loaded; the heading below
    // then picks a colour that reads on the plain background.
    if (panel.isValid())
        g.drawImageAt (panel, 0, (int) (H * 0.5));

    // The skin's pictures are light under the heading; the plain panel is dark.
    const auto headingColour = juce::Colours::black.withAlpha (0.6f);
    g.setColour (panel.isValid() ? headingColour
                                 : qlw::readableTextColour (headingColour, layout->getColour ("ColourWaveformBG"))
                                       .withAlpha (0.6f));
    g.setFont (qlw::Fonts::regular (44.0f, (float) s));
    g.drawText (heading, getHeadingArea (s), juce::Justification::centred, true);

    if (singleRow)
        return;

    g.setColour (layout->getColour ("ColourWhite"));
    g.setFont (qlw::Fonts::regular (23.0f, (float) s));
    g.drawText (severalRows ? "Multiple " + rowNoun + " rows selected" : "No " + rowNoun + " row selected",
                getLocalBounds().removeFromTop (H / 2), juce::Justification::centred, true);
}

// The timed stages run to 1, which is the whole step for a fixed-length row. Decay and release
// stop at 0.01 and so never reach zero from the knob.
void EditorBase::EnvelopeKnobs::configure (const std::function<juce::String (double)>& stageText,
                                           const std::function<juce::String (double)>& sustainText) const
{
    configureKnob (attack, 0.0, 1.0, 0.0, 19, 2, stageText);
    configureKnob (hold, 0.0, 1.0, 0.0, 19, 2, stageText);
    configureKnob (decay, 0.01, 1.0, 0.01, 19, 2, stageText);
    configureKnob (sustain, 0.0, 1.0, 1.0, 19, 2, sustainText);
    configureKnob (release, 0.01, 1.0, 0.01, 19, 2, stageText);
}

// The callbacks hold this object's address and references to the sliders, so both must outlive
// them. The row type is asked for at each change, not once here, because the selection and its
// timing can change later.
void EditorBase::EnvelopeKnobs::onChange (std::function<bool()> rowIsFixedLength, std::function<void (double)> setAttack,
                                          std::function<void (double)> setHold, std::function<void (double)> setDecay,
                                          std::function<void (double)> setSustain,
                                          std::function<void (double)> setRelease) const
{
    const auto timed = [this, rowIsFixedLength] (juce::Slider& stage, std::function<void (double)> write) {
        stage.onValueChange = [this, &stage, rowIsFixedLength, write] {
            // Limiting comes before the write, and the value is read again afterwards, so the
            // setter receives the limited value and not the one dragged to.
            if (rowIsFixedLength())
                limit (stage);
            write (stage.getValue());
        };
    };
    timed (attack, std::move (setAttack));
    timed (hold, std::move (setHold));
    timed (decay, std::move (setDecay));
    timed (release, std::move (setRelease));
    sustain.onValueChange = [this, write = std::move (setSustain)] { write (sustain.getValue()); };
}

void EditorBase::EnvelopeKnobs::limit (juce::Slider& changed) const
{
    // With attack 0.3, hold 0.2 and decay 0.1, a release turned up to 0.7 finds a rest of 0.4 and
    // is set back to it.
    auto rest = 1.0;
    for (auto* stage : { &attack, &hold, &decay, &release })
        if (stage != &changed)
            rest -= stage->getValue();

    // The slider takes the new value at once and only the notification is deferred. The callback
    // then runs a second time, finds the value within the rest and does not set it again.
    if (changed.getValue() > rest)
        changed.setValue (rest, juce::sendNotificationAsync);
}

// Only the latest skin and size are kept, so going back to an earlier size loads again. The
// reference points at the member, which the next call with another key overwrites.
const juce::Image& EditorBase::getPanelImage (const juce::String& skinName, const juce::String& sizeKey,
                                              const qlw::SkinPicture::SizeFor& sizeFor)
{
    const auto key = skinName + "@" + sizeKey;
    if (! panelRead || key != panelKey)
    {
        // Marked as read before the result is known, so an invalid image is not requested again at
        // every paint. The callback below clears the mark, and the repaint it asks for leads back
        // here to fetch the picture.
        panelRead = true;
        panelKey = key;
        const auto file = getContentFolder().getChildFile ("Skins").getChildFile (skinName).getChildFile ("lower_panel.png");
        panelImage = qlw::SkinPicture::loadResizedOrLater (file, sizeFor, nullptr, nullptr,
                                                           [safe = juce::Component::SafePointer<EditorBase> (this)]
                                                           {
                                                               // The load can finish after the editor has been
                                                               // deleted, and the safe pointer is null by then.
                                                               if (safe != nullptr)
                                                               {
                                                                   safe->panelRead = false;
                                                                   safe->repaint();
                                                               }
                                                           });
    }
    return panelImage;
}
} // namespace vxm

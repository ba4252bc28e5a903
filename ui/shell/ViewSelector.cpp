#include "ui/shell/ViewSelector.h"

#include "qlw/utility/Fonts.h"
#include "qlw/utility/QlwShared.h"
#include "ui/shell/EditorWindow.h"

namespace vxm
{
namespace
{
constexpr int numViews = 5;
const char* const viewNames[numViews] = { "Samples", "Amplitude", "Pitch", "Filter", "Effects" };
// The gap between the end of the name and the line that leads to the marker (unscaled units).
constexpr float lineGap = 4.0f;
// A drag steps once it has run strictly further than this from its base (pixels).
constexpr float dragStep = 10.0f;

bool isView (int view) { return view >= 0 && view < numViews; }
} // namespace

ViewSelector::ViewSelector (Controller& c)
    : controller (c)
{
    controller.addChangeListener (this);
    setRepaintsOnMouseActivity (true);
}

ViewSelector::~ViewSelector()
{
    controller.removeChangeListener (this);
}

juce::String ViewSelector::getViewName (int view)
{
    return isView (view) ? juce::String (viewNames[view]) : juce::String();
}

float ViewSelector::getMarkerOffset (int view)
{
    return isView (view) ? ((float) view + 0.5f) * 5.0f : 0.0f;
}

void ViewSelector::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

void ViewSelector::paint (juce::Graphics& g)
{
    const float s = controller.getUIScale();
    auto textArea = getLocalBounds().toFloat();
    const auto markerStrip = textArea.removeFromRight (25.0f * s);
    textArea = textArea.translated (15.0f * s, 0.0f);

    const auto white = layout->getColour ("ColourWhite");
    const int view = controller.getView();
    const float offset = getMarkerOffset (view) * s;
    const auto font = qlw::Fonts::regular (20.0f, s);
    const auto name = getViewName (view);

    g.setColour (white);
    g.setFont (font);
    g.drawText (name, textArea, juce::Justification::centredLeft, true);

    // The line leads from just past the name to the marker; it crosses the
    // name's height, so it starts where the drawn name ends at this size.
    const float x = markerStrip.getX();
    const float y = markerStrip.getCentreY() + 2.0f * s;
    const float lineStart = textArea.getX() + qlw::Utils::getTextWidth (name, font) + juce::jmax (2.0f, lineGap * s);
    g.setColour (white.withAlpha (0.6f));
    if (lineStart < x + offset)
        g.drawLine (lineStart, y, x + offset, y, 2.0f * s);
    g.drawLine (x + offset, y, x + offset, markerStrip.getBottom(), 2.0f * s);

    // The chevron keeps its pixel size at every scale; only its stroke scales.
    const float c = textArea.getCentreY();
    g.setColour (white.withAlpha (isMouseOver (false) ? 1.0f : 0.7f));
    g.drawLine (0.0f, c - 1.5f, 3.0f, c + 1.5f, 2.5f * s);
    g.drawLine (3.0f, c + 1.5f, 6.0f, c - 1.5f, 2.5f * s);
}

void ViewSelector::mouseDown (const juce::MouseEvent&)
{
    dragging = false;
}

void ViewSelector::mouseDrag (const juce::MouseEvent& e)
{
    const auto x = (float) e.getScreenX();

    if (dragging && std::abs (lastDragX - x) > dragStep)
    {
        const int view = controller.getView();

        if (x > lastDragX)
        {
            if (view >= 0 && view < numViews - 1)
                controller.setView (view + 1);
        }
        else if (view > 0 && view < numViews)
        {
            controller.setView (view - 1);
        }

        // Re-based at the ends too, so turning back steps after another 10 pixels.
        lastDragX = x;
    }

    if (e.getDistanceFromDragStart() > 1 && ! dragging)
    {
        dragging = true;
        lastDragX = x;
    }
}

void ViewSelector::mouseUp (const juce::MouseEvent& e)
{
    // A right click opens the menu even after a drag; a left one only when nothing was dragged.
    if (! ((e.mods.isLeftButtonDown() && ! dragging) || e.mods.isPopupMenu()))
        return;

    buildViewMenu().showMenuAsync (menuOptionsFor (*this, controller));
}

juce::PopupMenu ViewSelector::buildViewMenu() const
{
    juce::PopupMenu menu;

    // Each item carries its own action. JUCE 7 triggers only items with a
    // non-zero id, so each gets one, though only the action is used. The
    // Controller outlives the editor, so an item chosen late still has its target.
    for (int view = 0; view < numViews; ++view)
    {
        juce::PopupMenu::Item item (viewNames[view]);
        item.itemID = view + 1;
        item.action = [&target = controller, view] { target.setView (view); };
        menu.addItem (std::move (item));
    }

    return menu;
}

} // namespace vxm

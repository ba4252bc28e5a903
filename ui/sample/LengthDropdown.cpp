/*
 * Shows a step length and offers the others in a popup menu. Releasing the left button opens the
 * menu, whose result arrives later in applyLengthChoice and goes through the controller to the
 * bound row or to the selection. The choice does not touch the cached length: the owner has to
 * pass the new value to setLength and repaint.
 */
#include "ui/sample/LengthDropdown.h"

#include "engine/StepLengths.h"
#include "model/Controller.h"
#include "qlw/utility/Fonts.h"
#include "ui/shell/EditorWindow.h"

namespace vxm
{
LengthDropdown::LengthDropdown (Controller* controllerToUse) : controller (controllerToUse)
{
    // The chevron lights up under the pointer.
    setRepaintsOnMouseActivity (true);
}

LengthDropdown::~LengthDropdown() = default;

juce::PopupMenu LengthDropdown::buildLengthMenu() const
{
    juce::PopupMenu menu;

    for (const int ticks : getLengthChoices())
        menu.addItem (firstLengthId + ticks, getLengthName (ticks), true, ticks == length);

    return menu;
}

void LengthDropdown::applyLengthChoice (int itemId, bool ctrlHeld)
{
    // JUCE reports 0 when the menu is dismissed without a choice.
    if (itemId <= 0)
        return;

    // Undoes the offset added in buildLengthMenu: id 124 stands for 24 ticks, and id 100 for 0
    // ticks, which without the offset would look like a dismissed menu.
    const int ticks = itemId - firstLengthId;

    if (ctrlHeld || boundRow == -1)
        controller->setLengthForSelectedOrAll (ticks);
    else
        controller->getSampleListState().setLength (boundRow, ticks);
}

juce::String LengthDropdown::getShownText() const
{
    if (boundRow != -1)
        return getLengthName (length);

    // The cached length plays no part here; the selection's length is read only once the selected
    // rows are known to agree.
    return controller->selectedShareLength() ? getLengthName (controller->getSelectedLength()) : juce::String ("Mult.");
}

void LengthDropdown::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    // The menu is asynchronous, so this component may be deleted while it is open; the SafePointer
    // then turns null and the result is dropped. isCommandDown means Ctrl on Windows and Linux,
    // Cmd on macOS.
    buildLengthMenu().showMenuAsync (menuOptionsFor (*this, *controller),
                                     [safeThis = juce::Component::SafePointer<LengthDropdown> (this)] (int result)
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->applyLengthChoice (result, juce::ModifierKeys::getCurrentModifiers().isCommandDown());
                                     });
    repaint();
}

void LengthDropdown::paint (juce::Graphics& g)
{
    const float s = controller->getUIScale();
    const auto white = layout->getColour ("ColourWhite");

    g.setFont (qlw::Fonts::regular (15.0f, s));

    // Only a dropdown bound to the selection draws this backing plate; one bound to a row lets
    // what lies behind it show through.
    if (boundRow == -1)
    {
        g.setColour (juce::Colour (0xff222222).withAlpha (0.6f));
        g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (1.0f), 2.0f);
    }

    g.setColour (white);
    g.drawText (getShownText(), juce::Rectangle<int> ((int) (10.0f * s), 0, getWidth(), getHeight()),
                juce::Justification::centredLeft, true);

    g.setColour (isMouseOver (false) ? layout->getColour ("ColourWhiteHover") : white);
    // The two strokes overlap by a pixel so the chevron's tip has no gap: at scale 2 the first
    // ends at x 110.5 and the second starts at 109.5.
    g.drawLine (50.0f * s, 12.5f * s, 55.0f * s + 0.5f, 17.5f * s, 2.0f);
    g.drawLine (55.0f * s - 0.5f, 17.5f * s, 60.0f * s, 12.5f * s, 2.0f);
}

} // namespace vxm

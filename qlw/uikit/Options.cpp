/*
 * Draws a three-bar button and opens a popup menu on a left release. The menu is built afresh each
 * time and shown asynchronously; menuOpen stays true until it is dismissed, and paint() picks its
 * colours from that flag.
 */
#include "qlw/uikit/Options.h"

namespace qlw
{
Options::Options (Owner* o, float corner, juce::Colour active, juce::Colour over, juce::Colour normal)
    : owner (o), cornerSize (corner), activeColour (active), overColour (over), normalColour (normal)
{
    setRepaintsOnMouseActivity (true);
}

juce::PopupMenu Options::getMenu()
{
    juce::PopupMenu menu;
    if (owner != nullptr)
    {
        owner->addMenuItems (menu);
        owner->addMoreMenuItems (menu);
    }

    // The pointer is copied into the item, so the owner must outlive the open menu; with a null
    // owner the item does nothing.
    menu.addItem ("About...", [o = owner] { if (o != nullptr) o->showAbout(); });
    return menu;
}

void Options::paint (juce::Graphics& g)
{
    auto r = getLocalBounds().toFloat();

    if (menuOpen)
    {
        g.setColour (overColour);
        g.fillRoundedRectangle (r, cornerSize);
    }

    r = r.reduced (r.getWidth() * 0.15f, r.getHeight() * 0.15f);
    g.setColour (menuOpen ? activeColour : isMouseOver() ? overColour : normalColour);

    // Three bars and two gaps share the height: 100 pixels shrink to 70, giving 14 each.
    const auto bar = r.getHeight() / 5.0f;
    g.fillRoundedRectangle (r.removeFromTop (bar), cornerSize);
    r.removeFromTop (bar);
    g.fillRoundedRectangle (r.removeFromTop (bar), cornerSize);
    r.removeFromTop (bar);
    g.fillRoundedRectangle (r.removeFromTop (bar), cornerSize);
}

void Options::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withTargetScreenArea (getScreenBounds().translated (-106, 3))
                             .withParentComponent (getTopLevelComponent())
                             .withDeletionCheck (*this);

    // The callback may run after the button is gone, hence the safe pointer.
    getMenu().showMenuAsync (options, [safeThis = juce::Component::SafePointer<Options> (this)] (int)
    {
        if (safeThis != nullptr)
        {
            safeThis->menuOpen = false;
            safeThis->repaint();
        }
    });

    menuOpen = true;
    repaint();
}
} // namespace qlw

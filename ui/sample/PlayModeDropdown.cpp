/*
 * Draws a sample row's play mode as an icon with a fitted name, and offers the twelve modes in a
 * menu. One table indexed by mode supplies the texts, and isMode guards the access to it. Painting
 * starts from getShownMode, which picks the icon, then the space left beside it, then the name
 * that fits there. A menu choice goes only to the Controller; the stored mode changes when the
 * owner calls setPlayMode. The row must be bound before that, because -1 makes the cell ask the
 * Controller about the selection instead.
 */
#include "ui/sample/PlayModeDropdown.h"

#include "Images.h"
#include "model/Controller.h"
#include "qlw/utility/Fonts.h"
#include "qlw/utility/QlwShared.h"
#include "ui/shell/EditorWindow.h"

namespace vxm
{
namespace
{
struct ModeTexts
{
    // May repeat between the normal and stretched halves, since each half has its own submenu; the
    // painted names have to differ.
    const char* menu;
    const char* painted;
    // Shorter names for a narrow cell, longest first: each still tells the
    // mode from the eleven others (the icon gives the direction).
    std::array<const char*, 2> shorter;
    const char* tooltip;
};

// Modes 0 to 5 play the file as it is, 6 to 11 stretch it to the step's tempo.
const ModeTexts modeTexts[PlayModeDropdown::numModes] = {
    { "Forward", "Forward", { "Fwd.", "Fwd" }, "Forwards (normal)" },
    { "Reverse", "Reverse", { "Rev.", "Rev" }, "Reverse (normal)" },
    { "Loop", "Loop", { "Loop", "Lp" }, "Loop (normal)" },
    { "Ping-pong", "PingPong", { "P.Pong", "PP" }, "Ping-pong Loop (normal)" },
    { "Loop Legato", "Loop Leg.", { "Lp. Leg.", "LpL" }, "Loop Legato (normal)" },
    { "Ping-pong Legato", "PingPong L.", { "PP Leg.", "PPL" }, "Ping-pong Loop Legato (normal)" },
    { "Forward", "Fwd. Str", { "Fwd. S", "FwS" }, "Forwards (stretched)" },
    { "Reverse", "Rev. Str.", { "Rev. S", "RvS" }, "Reverse (stretched)" },
    { "Loop", "Loop Str.", { "Lp. S", "LpS" }, "Loop (stretched)" },
    { "Ping-pong", "PPong Str.", { "PP S", "PPS" }, "Ping-pong Loop (stretched)" },
    { "Loop Legato", "Lp. Lg. St.", { "LpL S", "LLS" }, "Loop Legato (stretched)" },
    { "Ping-pong Legato", "PPng L. St. ", { "PPL S", "PLS" }, "Ping-pong Loop Legato (stretched)" },
};

// False for -1 as well as for 12 and above, so it must come before any index into modeTexts.
bool isMode (int mode) { return juce::isPositiveAndBelow (mode, PlayModeDropdown::numModes); }
} // namespace

PlayModeDropdown::PlayModeDropdown (Controller* controllerToUse) : controller (controllerToUse)
{
    for (int i = 0; i < (int) icons.size(); ++i)
        icons[(size_t) i] = makeIcon (i);
}

PlayModeDropdown::~PlayModeDropdown() = default;

// Makes a new drawable with each call. The cell tints its own four while the menu gets untouched
// black ones, so the two must not share.
std::unique_ptr<juce::Drawable> PlayModeDropdown::makeIcon (int iconIndex)
{
    switch (iconIndex)
    {
        case 0: return juce::Drawable::createFromImageData (Images::forward_svg, (size_t) Images::forward_svgSize);
        case 1: return juce::Drawable::createFromImageData (Images::reverse_svg, (size_t) Images::reverse_svgSize);
        case 2: return juce::Drawable::createFromImageData (Images::loop_svg, (size_t) Images::loop_svgSize);
        case 3: return juce::Drawable::createFromImageData (Images::pingpong_svg, (size_t) Images::pingpong_svgSize);
        default: return nullptr;
    }
}

juce::String PlayModeDropdown::getMenuText (int mode) { return isMode (mode) ? modeTexts[mode].menu : ""; }
juce::String PlayModeDropdown::getPaintedText (int mode) { return isMode (mode) ? modeTexts[mode].painted : ""; }
juce::String PlayModeDropdown::getTooltipText (int mode) { return isMode (mode) ? modeTexts[mode].tooltip : ""; }

PlayModeDropdown::FittedName PlayModeDropdown::fitName (int mode, const juce::Font& font, float width)
{
    if (! isMode (mode))
        return {};

    const auto& texts = modeTexts[mode];
    FittedName fitted;
    for (const auto* name : { texts.painted, texts.shorter[0], texts.shorter[1] })
    {
        // One painted name ends in a space, which would widen the measurement and push the text
        // off centre.
        const auto text = juce::String (name).trimEnd();
        const auto natural = qlw::Utils::getTextWidth (text, font);
        // For a width of 60, a name 80 wide would need 0.75, is held at 0.85 and still takes 68,
        // so the next name is tried. One 50 wide keeps scale 1 and ends the search. If none fits,
        // the last and shortest stays, at 0.85.
        fitted = { text, juce::jlimit (minimumNarrowing, 1.0f, natural > 0.0f ? width / natural : 1.0f) };
        if (natural * fitted.horizontalScale <= width)
            break;
    }
    return fitted;
}

int PlayModeDropdown::getIconIndex (int mode)
{
    // Each direction has the same icon whether it is stretched or not; the
    // legato loops share the icons of the plain loops.
    static constexpr int iconOfDirection[] = { 0, 1, 2, 3, 2, 3 };
    // The remainder drops the stretching: mode 10 gives 4, which maps to icon 2, the loop.
    return isMode (mode) ? iconOfDirection[mode % 6] : -1;
}

void PlayModeDropdown::setPlayMode (int mode)
{
    playMode = mode;

    // A mode outside the table leaves the previous tooltip in place, but is still stored and
    // repainted.
    if (isMode (mode))
        setTooltip (getTooltipText (mode));

    repaint();
}

int PlayModeDropdown::getShownMode() const
{
    if (boundRow != -1)
        return playMode;

    return controller->selectedSharePlayMode() ? controller->getSelectedPlayMode() : -1;
}

//==============================================================================
juce::PopupMenu PlayModeDropdown::buildPlayModeMenu() const
{
    juce::PopupMenu normal, stretch;

    for (int mode = 0; mode < numModes; ++mode)
    {
        juce::PopupMenu::Item item (getMenuText (mode));
        // The ids run from 1000 to 1011. They must stay above 0, which a popup menu returns when
        // it is dismissed.
        item.itemID = firstModeId + mode;
        item.isEnabled = true;
        item.isTicked = mode == playMode;
        // The menu's icons stay black: the menu has its own light background.
        item.image = makeIcon (getIconIndex (mode));
        (mode < 6 ? normal : stretch).addItem (std::move (item));
    }

    // Marks the submenu that holds the ticked mode, so it can be found without opening both.
    const bool normalTicked = juce::isPositiveAndBelow (playMode, 6);
    const bool stretchTicked = playMode >= 6 && playMode < numModes;

    juce::PopupMenu menu;
    menu.addSubMenu ("Normal", normal, true, nullptr, normalTicked);
    menu.addSubMenu ("Stretch", stretch, true, nullptr, stretchTicked);
    return menu;
}

void PlayModeDropdown::applyPlayModeChoice (int itemId)
{
    if (itemId <= 0)
        return;

    // Several selected sample rows all take the mode, whichever row this cell shows.
    controller->setSelectedPlayMode (itemId - firstModeId, boundRow);
}

void PlayModeDropdown::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    // The menu returns at once and reports later, when this cell may already be deleted; the
    // SafePointer is null by then.
    buildPlayModeMenu().showMenuAsync (menuOptionsFor (*this, *controller),
                                       [safeThis = juce::Component::SafePointer<PlayModeDropdown> (this)] (int result)
                                       {
                                           if (safeThis != nullptr)
                                               safeThis->applyPlayModeChoice (result);
                                       });
}

void PlayModeDropdown::paint (juce::Graphics& g)
{
    const auto white = layout->getColour ("ColourWhite");

    // The icons take the skin's text colour once; they are drawn in black.
    if (! iconsTinted)
    {
        for (auto& icon : icons)
            if (icon != nullptr)
                icon->replaceColour (juce::Colours::black, white);
        // After the first pass no black is left to replace, so the tint is done once for the
        // cell's lifetime.
        iconsTinted = true;
    }

    const auto area = getLocalBounds().toFloat();

    if (boundRow == -1)
    {
        g.setColour (juce::Colour (0xff222222).withAlpha (0.6f));
        g.fillRoundedRectangle (area.reduced (1.0f), 2.0f);
    }

    g.setColour (white);
    const int mode = getShownMode();

    // The selected rows differ, so there is no single icon or name to draw.
    if (mode == -1)
    {
        g.setFont (getNameFont());
        g.drawText ("Mult.", area, juce::Justification::centred, true);
        return;
    }

    const int iconIndex = getIconIndex (mode);

    if (iconIndex == -1)
        return;

    if (auto& icon = icons[(size_t) iconIndex])
        icon->drawWithin (g, getIconArea (iconIndex), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);

    const auto name = getShownName();
    g.setFont (getNameFont().withHorizontalScale (name.horizontalScale));
    g.drawText (name.text, getNameArea(), juce::Justification::centred, false);
}

juce::Font PlayModeDropdown::getNameFont() const
{
    return qlw::Fonts::regular (12.0f, controller->getUIScale());
}

juce::Rectangle<float> PlayModeDropdown::getIconArea (int iconIndex) const
{
    // In a cell 100 wide the column covers 2 to 22. Forward and reverse shrink to 4 to 20, while
    // the loop icons keep the full width and move to 3 to 23.
    auto column = getLocalBounds().toFloat().removeFromLeft ((float) getWidth() / 5.0f).translated (2.0f, 0.0f);
    return iconIndex < 2 ? column.reduced (2.0f) : column.translated (1.0f, 0.0f);
}

juce::Rectangle<float> PlayModeDropdown::getNameArea() const
{
    // The text starts clear of the icon.
    const auto area = getLocalBounds().toFloat();
    const auto iconIndex = getIconIndex (getShownMode());
    if (iconIndex == -1)
        return area;
    // Continuing that example at UI scale 1, the name starts at 22 beside forward or reverse and
    // at 25 beside a loop icon, which leaves it 75 pixels.
    return area.withLeft (juce::jmax ((float) getWidth() / 5.0f, getIconArea (iconIndex).getRight() + 2.0f * controller->getUIScale()));
}

PlayModeDropdown::FittedName PlayModeDropdown::getShownName() const
{
    // At the readable height: narrowed a little, or shortened to one of the
    // mode's shorter names, where the cell is narrow.
    return fitName (getShownMode(), getNameFont(), getNameArea().getWidth());
}

} // namespace vxm

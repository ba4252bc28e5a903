#include "ui/sample/PlayModeDropdown.h"

#include "Images.h"
#include "model/Controller.h"
#include "qlw/utility/Fonts.h"
#include "ui/shell/EditorWindow.h"

namespace vxm
{
namespace
{
struct ModeTexts
{
    const char* menu;
    const char* painted;
    const char* tooltip;
};

// Modes 0 to 5 play the file as it is, 6 to 11 stretch it to the step's tempo.
const ModeTexts modeTexts[PlayModeDropdown::numModes] = {
    { "Forward", "Forward", "Forwards (normal)" },
    { "Reverse", "Reverse", "Reverse (normal)" },
    { "Loop", "Loop", "Loop (normal)" },
    { "Ping-pong", "PingPong", "Ping-pong Loop (normal)" },
    { "Loop Legato", "Loop Leg.", "Loop Legato (normal)" },
    { "Ping-pong Legato", "PingPong L.", "Ping-pong Loop Legato (normal)" },
    { "Forward", "Fwd. Str", "Forwards (stretched)" },
    { "Reverse", "Rev. Str.", "Reverse (stretched)" },
    { "Loop", "Loop Str.", "Loop (stretched)" },
    { "Ping-pong", "PPong Str.", "Ping-pong Loop (stretched)" },
    { "Loop Legato", "Lp. Lg. St.", "Loop Legato (stretched)" },
    { "Ping-pong Legato", "PPng L. St. ", "Ping-pong Loop Legato (stretched)" },
};

bool isMode (int mode) { return juce::isPositiveAndBelow (mode, PlayModeDropdown::numModes); }
} // namespace

PlayModeDropdown::PlayModeDropdown (Controller* controllerToUse) : controller (controllerToUse)
{
    for (int i = 0; i < (int) icons.size(); ++i)
        icons[(size_t) i] = makeIcon (i);
}

PlayModeDropdown::~PlayModeDropdown() = default;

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

int PlayModeDropdown::getIconIndex (int mode)
{
    // Each direction has the same icon whether it is stretched or not; the
    // legato loops share the icons of the plain loops.
    static constexpr int iconOfDirection[] = { 0, 1, 2, 3, 2, 3 };
    return isMode (mode) ? iconOfDirection[mode % 6] : -1;
}

void PlayModeDropdown::setPlayMode (int mode)
{
    playMode = mode;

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
        item.itemID = firstModeId + mode;
        item.isEnabled = true;
        item.isTicked = mode == playMode;
        // The menu's icons stay black: the menu has its own light background.
        item.image = makeIcon (getIconIndex (mode));
        (mode < 6 ? normal : stretch).addItem (std::move (item));
    }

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
        iconsTinted = true;
    }

    const float s = controller->getUIScale();
    auto area = getLocalBounds().toFloat();

    if (boundRow == -1)
    {
        g.setColour (juce::Colour (0xff222222).withAlpha (0.6f));
        g.fillRoundedRectangle (area.reduced (1.0f), 2.0f);
    }

    g.setColour (white);
    g.setFont (g.getCurrentFont().withHeight (qlw::Fonts::readableHeight (12.0f * s)));

    const int mode = getShownMode();

    if (mode == -1)
    {
        g.drawText ("Mult.", area, juce::Justification::centred, true);
        return;
    }

    const int iconIndex = getIconIndex (mode);

    if (iconIndex == -1)
        return;

    auto iconColumn = area.removeFromLeft (area.getWidth() / 5.0f).translated (2.0f, 0.0f);
    iconColumn = iconIndex < 2 ? iconColumn.reduced (2.0f) : iconColumn.translated (1.0f, 0.0f);

    if (auto& icon = icons[(size_t) iconIndex])
        icon->drawWithin (g, iconColumn, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);

    // The text starts clear of the icon, and is squeezed a little rather than run into it.
    area.setLeft (juce::jmax (area.getX(), iconColumn.getRight() + 2.0f * s));
    g.drawFittedText (getPaintedText (mode), area.toNearestInt(), juce::Justification::centred, 1, 0.85f);
}

} // namespace vxm

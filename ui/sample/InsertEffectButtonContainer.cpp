/*
 * Lays the insert-type buttons out across a strip and turns a click on one into a change of the
 * selected sample row. getButtons fixes the order that both layout and click wiring follow. A
 * click ends in chooseInsertType, which stores the type in the sample list state before it touches
 * the insert panel, so the panel is refreshed only once the new type is in place.
 */
#include "ui/sample/InsertEffectButtonContainer.h"

#include "model/Controller.h"

namespace vxm
{
InsertEffectButtonContainer::InsertEffectButtonContainer (Controller* c)
    : none (c), filter (c), phaser (c), reverb (c), delay (c), bitCrush (c), controller (c)
{
    for (auto* button : getButtons())
        addAndMakeVisible (button);
}

std::array<InsertEffectButtons::IEButtonBase*, numInsertTypes> InsertEffectButtonContainer::getButtons() noexcept
{
    InsertEffectButtons::IEButtonBase* const buttons[] { &none, &filter, &phaser, &reverb, &delay, &bitCrush };
    // An insert kind added to the table needs its button here, and a member above.
    static_assert (std::extent_v<decltype (buttons)> == (size_t) numInsertTypes, "one button per insert type");

    std::array<InsertEffectButtons::IEButtonBase*, numInsertTypes> inTypeOrder {};
    // Placing each button by its own type keeps index and type equal whatever the order above; two
    // buttons of one type would leave a null slot.
    for (auto* button : buttons)
        inTypeOrder[(size_t) button->getInsertType()] = button;
    return inTypeOrder;
}

void InsertEffectButtonContainer::resized()
{
    const auto buttons = getButtons();
    int total = 0;
    for (auto* button : buttons)
        total += button->getLabelWidth();

    // A strip 400 wide with labels totalling 250 gives each button 150 / 6 = 25 extra pixels. When
    // the labels don't fit, the share is negative and the buttons shrink.
    const auto extra = (getWidth() - total) / (int) buttons.size();
    auto area = getLocalBounds();

    for (auto* button : buttons)
        button->setBounds (area.removeFromLeft (juce::jmax (0, button->getLabelWidth() + extra)));
}

void InsertEffectButtonContainer::assignClickHandlers()
{
    for (auto* button : getButtons())
        button->onClick = [this, insertType = button->getInsertType()] (const juce::MouseEvent&)
        { chooseInsertType (*controller, insertType); };
}

void InsertEffectButtonContainer::chooseInsertType (Controller& c, int insertType)
{
    const auto row = c.getSingleSelected (SelectionModel::samples);
    if (row == -1)
        return;

    c.getSampleListState().setInsertType (row, insertType);

    if (insertType == InsertType::none)
    {
        c.hideInsertPanel();
        return;
    }

    c.updateInsertPanel (row);
    // The insert panel listens here for the effect it must show.
    c.sendChangeMessage();
}
} // namespace vxm

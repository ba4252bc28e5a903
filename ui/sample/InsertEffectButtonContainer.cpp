#include "ui/sample/InsertEffectButtonContainer.h"

#include "model/Controller.h"

namespace vxm
{
InsertEffectButtonContainer::InsertEffectButtonContainer (Controller* c)
    : none (c), filter (c), phaser (c), reverb (c), delay (c), bitCrush (c), controller (c)
{
    for (auto* button : std::initializer_list<juce::Component*> { &none, &filter, &phaser, &reverb, &delay, &bitCrush })
        addAndMakeVisible (button);
}

void InsertEffectButtonContainer::resized()
{
    const int widths[] { none.getLabelWidth(),  filter.getLabelWidth(), phaser.getLabelWidth(),
                         reverb.getLabelWidth(), delay.getLabelWidth(),  bitCrush.getLabelWidth() };
    int total = 0;
    for (auto w : widths)
        total += w;

    const auto extra = (getWidth() - total) / 6;
    auto area = getLocalBounds();
    juce::Component* buttons[] { &none, &filter, &phaser, &reverb, &delay, &bitCrush };

    for (size_t i = 0; i < std::size (buttons); ++i)
        buttons[i]->setBounds (area.removeFromLeft (juce::jmax (0, widths[i] + extra)));
}

void InsertEffectButtonContainer::assignClickHandlers()
{
    auto handlerFor = [this] (int insertType) {
        return [this, insertType] (const juce::MouseEvent&) { chooseInsertType (*controller, insertType); };
    };

    none.onClick = handlerFor (InsertEffectButtons::None::insertType);
    filter.onClick = handlerFor (InsertEffectButtons::Filter::insertType);
    phaser.onClick = handlerFor (InsertEffectButtons::Phaser::insertType);
    reverb.onClick = handlerFor (InsertEffectButtons::Reverb::insertType);
    delay.onClick = handlerFor (InsertEffectButtons::Delay::insertType);
    bitCrush.onClick = handlerFor (InsertEffectButtons::BitCrush::insertType);
}

void InsertEffectButtonContainer::chooseInsertType (Controller& c, int insertType)
{
    const auto row = c.getSingleSelected (SelectionModel::samples);
    if (row == -1)
        return;

    c.getSampleListState().setInsertType (row, insertType);

    if (insertType == 0)
    {
        c.hideInsertPanel();
        return;
    }

    c.updateInsertPanel (row);
    // The insert panel listens here for the effect it must show.
    c.sendChangeMessage();
}
} // namespace vxm

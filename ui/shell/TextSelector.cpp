/*
 * Carries a choice parameter between its stored value, the screen and a menu. valueChanged keeps
 * the index under the lock and raises a dirty flag, which timerCallback later turns into a
 * repaint. In the other direction, mouseUp opens the menu and applyMenuResult hands the chosen
 * index to writeUserEdit.
 */
#include "ui/shell/TextSelector.h"

#include "qlw/utility/QlwShared.h"
#include "ui/shell/EditorWindow.h"

namespace vxm
{
namespace
{
constexpr int firstChoiceItem = 100;
} // namespace

TextSelector::TextSelector (juce::AudioProcessorValueTreeState& s, const juce::String& id, Controller* c,
                            juce::StringArray values, juce::StringArray menu)
    : ParameterSelector (s, id, c), valueTexts (std::move (values)), menuTexts (std::move (menu))
{
}

TextSelector::~TextSelector() = default;

int TextSelector::getIndex() const
{
    const juce::ScopedLock scopedLock (lock);
    return index;
}

juce::String TextSelector::getValueText() const
{
    // StringArray gives an empty string for an index out of range, so an empty list draws no
    // value.
    return valueTexts[getIndex()];
}

void TextSelector::valueChanged (float value)
{
    const juce::ScopedLock scopedLock (lock);
    const juce::ScopedValueSetter<bool> applying (updating, true);

    // A value outside the choices leaves the shown one as it is.
    if (const int newIndex = (int) value; newIndex >= 0 && newIndex < valueTexts.size())
        index = newIndex;

    // Raised even when the value was refused, so a repaint follows either way.
    dirty = true;
}

void TextSelector::timerCallback()
{
    // Reading and clearing in one atomic step means a change arriving during the repaint request
    // raises the flag again for the next tick.
    if (dirty.exchange (false))
        repaint();
}

juce::Colour TextSelector::getValueColour() const
{
    return getSkinColour (isMouseOver() ? "ColourWhiteHover" : "ColourWhite");
}

juce::Font TextSelector::labelFont (float height)
{
    return qlw::Fonts::semiBold (height);
}

juce::Font TextSelector::valueFont (float height)
{
    return qlw::Fonts::regular (height);
}

void TextSelector::drawLabelThenValue (juce::Graphics& g, const juce::String& label, float fontHeight)
{
    const auto labelInFont = labelFont (fontHeight);

    g.setColour (getSkinColour ("ColourWhite"));
    g.setFont (labelInFont);
    g.drawText (label, juce::Rectangle<int> (0, 0, 200, getHeight()), juce::Justification::centredLeft, true);

    g.setColour (getValueColour());
    g.setFont (valueFont (fontHeight));
    // Measured in the label's own font, since the value's differs: a label 40 pixels wide puts the
    // value at x = 45.
    g.drawText (getValueText(), juce::Rectangle<int> (qlw::Utils::getTextWidthInt (label, labelInFont) + 5, 0, 200, getHeight()),
                juce::Justification::centredLeft, true);
}

juce::PopupMenu TextSelector::buildMenu() const
{
    juce::PopupMenu menu;
    const int current = getIndex();

    for (int i = 0; i < menuTexts.size(); ++i)
        menu.addItem (firstChoiceItem + i, menuTexts[i], true, i == current);

    return menu;
}

void TextSelector::applyMenuResult (int result)
{
    // With three choices, 100 to 102 pass and 102 writes 2.0; 0 and 103 write nothing.
    if (result >= firstChoiceItem && result < firstChoiceItem + menuTexts.size())
        writeUserEdit ((float) (result - firstChoiceItem));
}

void TextSelector::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    // The menu returns at once and may outlive this component; the SafePointer then reads null and
    // the result is dropped.
    buildMenu().showMenuAsync (menuOptionsFor (*this, *controller),
                               [safeThis = juce::Component::SafePointer<TextSelector> (this)] (int result)
                               {
                                   if (safeThis != nullptr)
                                       safeThis->applyMenuResult (result);
                               });
}

} // namespace vxm

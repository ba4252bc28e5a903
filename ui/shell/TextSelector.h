#pragma once

#include "ui/shell/ParameterSelector.h"

namespace vxm
{

/** A selector that shows a choice parameter as a label and a value text and
    opens a menu of the choices on a left click. Subclasses give the texts and
    draw them. */
class TextSelector : public ParameterSelector
{
public:
    /** Value texts are shown, menu texts listed, both in index order. */
    TextSelector (juce::AudioProcessorValueTreeState& state, const juce::String& paramID, Controller* controller,
                  juce::StringArray valueTexts, juce::StringArray menuTexts);
    ~TextSelector() override;

    int getIndex() const;
    juce::String getValueText() const;

    void valueChanged (float value) override;
    void timerCallback() override;
    void mouseUp (const juce::MouseEvent&) override;

    /** One item per choice, id 100 + index, the current one ticked. */
    juce::PopupMenu buildMenu() const;
    /** A menu result: 0 is a dismissed menu, otherwise 100 + the chosen index. */
    void applyMenuResult (int result);

protected:
    juce::Colour getValueColour() const;
    /** The label left, then the value 5 pixels after the label's width, both centred vertically. */
    void drawLabelThenValue (juce::Graphics& g, const juce::String& label, float fontHeight);
    static juce::Font labelFont (float height);
    static juce::Font valueFont (float height);

    const juce::StringArray valueTexts;
    const juce::StringArray menuTexts;
    int index = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextSelector)
};

} // namespace vxm

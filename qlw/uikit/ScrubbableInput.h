#pragma once

#include "qlw/uikit/TextEntry.h"
#include "qlw/utility/SharedTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qlw
{
/**
    A number the musician scrubs: drag up or down, turn the wheel, Alt-click for
    the default, double-click to type. It owns no value; it reads and writes
    through its callbacks, so one box serves any row, list or parameter.
    Message thread only.
*/
class ScrubbableInput : public juce::Component,
                        public SharedTimer,  // public: the window holds it still while hidden
                        public juce::SettableTooltipClient
{
public:
    ScrubbableInput (bool fixedSize, int fixedWidth, bool centred);
    ~ScrubbableInput() override;

    std::function<float()> getValue;
    std::function<void (float)> setValue;
    std::function<juce::String (float)> textFromValue;
    std::function<float (const juce::String&)> valueFromText;
    std::function<void()> onDragStart;
    std::function<void()> onDragEnd;

    void setRange (float minimum, float maximum);
    void setDefaultValue (float value);
    void setInterval (float step) { interval = step; }
    void setDragSensitivity (float pixelsPerUnit) { dragSensitivity = pixelsPerUnit; }
    void setColours (juce::Colour normal, juce::Colour highlighted, juce::Colour disabled);

    /** For a box its owner draws scaled (a transform of `scale`): its text
        grows where the scale would draw it under the readable minimum. */
    void setDrawingScale (float scale);

    /** Rereads the model after it may have changed behind the box. */
    void refresh();

    /** Opens the text entry with the current value selected. */
    void openTextEntry();
    bool isEditing() const noexcept { return editing; }
    /** The text entry, made on first use. It exists only while it is open (and
        a moment after): every JUCE text editor makes JUCE poll the pointer ten
        times a second and blink its caret for as long as it exists, and a list
        holds a box on every row. */
    juce::TextEditor& getTextEntry();

    /** True for a box of a fixed width, which keeps it whatever its bounds' owner gives. */
    bool hasFixedSize() const noexcept { return fixedSize; }
    int getFixedWidth() const noexcept;
    const juce::Font& getFont() const noexcept { return font; }

    juce::String getDisplayedText() const;
    juce::Colour getCurrentTextColour() const;
    float getWorkingValue() const noexcept { return value; }
    bool isMouseHeld() const noexcept { return mouseHeld; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;
    void textEntryLostFocus();
    void sizeToText();
    float clampToRange (float v) const noexcept { return juce::jlimit (minimum, maximum, v); }
    void applyTypedText();
    void closeTextEntry();
    void placeTextEntry();
    void reloadValue();
    /** A size given at the typeface's own height, at the text's height. */
    int units (int atTypefaceHeight) const;

    juce::Font font;
    std::unique_ptr<TextEntry> textEntry;
    bool editing = false;
    float lastDragPosition = 0.0f;
    float value = 0.0f; // unrounded, clamped drag and wheel accumulator
    float interval = 1.0f;
    float dragSensitivity = 25.0f;
    float maximum = 1.0f;
    float minimum = 0.0f;
    float defaultValue = 0.0f;
    bool hasDefault = false;
    bool mouseHeld = false;
    const bool fixedSize;
    const int fixedWidth;
    const bool centred;
    juce::Colour normalColour { 0xFFFFFFFF };
    juce::Colour highlightedColour { 0xF0AAAAAA };
    juce::Colour disabledColour { 0xFF444444 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrubbableInput)
};

} // namespace qlw

/*
 * Turns drags, wheel steps and typed text into clamped numbers, which pass to the owner through
 * setValue, while the text shown comes from getValue. A working value is reloaded from the owner
 * when a gesture starts and then gathers movement. Typing swaps the painted text for an editor
 * made on demand: opening sets the editing flag, and closing clears it, hides the editor and
 * deletes it from a later message. Sizes are stored for the typeface's own height and scaled by
 * the current font, so a font change must be followed by a new layout.
 */
#include "qlw/uikit/ScrubbableInput.h"

#include "qlw/utility/Fonts.h"
#include "qlw/utility/QlwShared.h"

#include <cmath>

namespace qlw
{
namespace
{
// In units of the box's own coordinates at the typeface's own height (14).
constexpr int boxHeight = 15;
constexpr int textBandHeight = 12;
constexpr int freeEntryWidth = 60;
constexpr int entryHeight = 13;
}

ScrubbableInput::ScrubbableInput (bool fixedSizeToUse, int fixedWidthToUse, bool centredText)
    : font (Fonts::regular()), fixedSize (fixedSizeToUse), fixedWidth (fixedWidthToUse), centred (centredText)
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);

    if (fixedSize)
        setSize (fixedWidth, boxHeight);

    // Called directly because setSize() was skipped for a free-width box, which still needs its
    // first size from its text.
    resized();
}

void ScrubbableInput::setDrawingScale (float scale)
{
    // The text keeps the readable minimum once drawn at `scale`; the box and
    // its entry grow with it, so its longest value still fits.
    const auto sized = Fonts::inUnits (Fonts::regular (Fonts::regular().getHeight(), scale), scale);
    if (juce::approximatelyEqual (sized.getHeight(), font.getHeight()))
        return;

    // Set before the sizes below, because units() and getFixedWidth() read the font's height.
    font = sized;
    if (textEntry != nullptr)
    {
        // setFont() covers text typed from now on; text already in the entry needs the second
        // call.
        textEntry->setFont (font);
        textEntry->applyFontToAllText (font);
    }
    if (fixedSize)
        setSize (getFixedWidth(), units (boxHeight));
    // setSize() skips resized() when the bounds stay the same, so the entry is placed again here.
    resized();
    repaint();
}

int ScrubbableInput::units (int atTypefaceHeight) const
{
    // Rounded up so that text is not cut: with a typeface height of 14 and a font of 21, 15
    // becomes 22.5 and then 23.
    return (int) std::ceil ((float) atTypefaceHeight * font.getHeight() / Fonts::regular().getHeight());
}

int ScrubbableInput::getFixedWidth() const noexcept
{
    return fixedSize ? units (fixedWidth) : fixedWidth;
}

ScrubbableInput::~ScrubbableInput()
{
    stopTimer();
}

juce::TextEditor& ScrubbableInput::getTextEntry()
{
    if (textEntry != nullptr)
        return *textEntry;

    textEntry = std::make_unique<TextEntry>();
    textEntry->setFont (font);
    textEntry->setJustification (centred ? juce::Justification::centred : juce::Justification::centredLeft);
    textEntry->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    textEntry->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    textEntry->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    // Added hidden; openTextEntry() shows it.
    addChildComponent (*textEntry);
    placeTextEntry();

    textEntry->onReturnKey = [this] { applyTypedText(); };
    textEntry->onFocusLost = [this] { textEntryLostFocus(); };
    // Escape closes without calling setValue, then drops the working value for the owner's.
    textEntry->onEscapeKey = [this]
    {
        closeTextEntry();
        reloadValue();
    };

    return *textEntry;
}

void ScrubbableInput::placeTextEntry()
{
    // A free-width box is only as wide as its text, so its entry has a width of its own.
    if (textEntry != nullptr)
        textEntry->setBounds (centred ? -2 : -4, centred ? -1 : 0, fixedSize ? getFixedWidth() : units (freeEntryWidth),
                              units (entryHeight));
}

void ScrubbableInput::setRange (float newMinimum, float newMaximum)
{
    // The minimum must not exceed the maximum. The working value is not clamped here but at the
    // next drag, wheel step or typed entry.
    minimum = newMinimum;
    maximum = newMaximum;
}

void ScrubbableInput::setDefaultValue (float newDefault)
{
    defaultValue = newDefault;
    // Until this is set, an Alt-click starts an ordinary drag.
    hasDefault = true;
}

void ScrubbableInput::setColours (juce::Colour normal, juce::Colour highlighted, juce::Colour disabled)
{
    normalColour = normal;
    highlightedColour = highlighted;
    disabledColour = disabled;
    repaint();
}

void ScrubbableInput::reloadValue()
{
    // Without a getter the last working value stays, and gestures continue from it.
    if (getValue)
        value = getValue();
}

void ScrubbableInput::refresh()
{
    reloadValue();
    sizeToText();
    repaint();
}

juce::String ScrubbableInput::getDisplayedText() const
{
    // Both callbacks are needed, or the box shows no text.
    if (! getValue || ! textFromValue)
        return {};
    return textFromValue (getValue());
}

juce::Colour ScrubbableInput::getCurrentTextColour() const
{
    if (! isEnabled())
        return disabledColour;
    // mouseHeld keeps the highlight when a drag leaves the box.
    if (isMouseOver (false) || mouseHeld)
        return highlightedColour;
    return normalColour;
}

void ScrubbableInput::sizeToText()
{
    if (fixedSize)
        return;

    // The 3 extra pixels must match the test in paint(), or each paint would ask for another
    // resize. The size check below also ends the recursion, since setSize() calls resized(), which
    // comes back here.
    const int wanted = Utils::getTextWidthInt (getDisplayedText(), font) + 3;
    if (getWidth() != wanted || getHeight() != units (boxHeight))
        setSize (wanted, units (boxHeight));
}

void ScrubbableInput::paint (juce::Graphics& g)
{
    if (editing)
        return;

    const auto text = getDisplayedText();
    // A value that changed behind the box (undo, another cell) still gets room.
    if (! fixedSize && getWidth() != Utils::getTextWidthInt (text, font) + 3)
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ScrubbableInput> (this)]
                                         { if (safe != nullptr) safe->sizeToText(); });

    g.setFont (font);
    g.setColour (getCurrentTextColour());
    g.drawText (text, juce::Rectangle<int> (0, 0, getWidth(), units (textBandHeight)),
                centred ? juce::Justification::centred : juce::Justification::centredLeft, false);
}

void ScrubbableInput::resized()
{
    // An owner that places the box gives it a width; the text decides it.
    sizeToText();
    placeTextEntry();
}

void ScrubbableInput::enablementChanged()
{
    setMouseCursor (isEnabled() ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void ScrubbableInput::mouseEnter (const juce::MouseEvent&) { repaint(); }
void ScrubbableInput::mouseExit (const juce::MouseEvent&) { repaint(); }

void ScrubbableInput::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled() || ! e.mods.isLeftButtonDown())
        return;

    if (e.mods.isAltDown() && hasDefault)
    {
        // No timer starts on this path, so mouseDrag() ignores movement after an Alt-click and the
        // default is not dragged away.
        value = defaultValue;
        if (setValue)
            setValue (value);
        repaint();
    }
    else
    {
        lastDragPosition = e.position.y;
        reloadValue();
        // The running timer has two jobs: it marks a drag for mouseDrag() and repaints the box 20
        // times a second while the button is held.
        startTimerHz (20);
    }

    mouseHeld = true;
    if (onDragStart)
        onDragStart();
}

void ScrubbableInput::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled() || ! isTimerRunning() || ! e.mods.isLeftButtonDown())
        return;

    // The accumulator keeps its fraction and stops at the ends, so turning back
    // from past the maximum moves the value at once.
    value = clampToRange (value + (lastDragPosition - e.position.y) / dragSensitivity);
    lastDragPosition = e.position.y;

    // Shift rounds only what is written. From 3.4, a rise of 0.2 stores 3.6 and writes 4; rounding
    // the stored value would lose small movements.
    if (setValue)
        setValue (e.mods.isShiftDown() ? (float) std::round (value) : value);
}

void ScrubbableInput::mouseUp (const juce::MouseEvent& e)
{
    if (isEnabled() && e.mods.isLeftButtonDown() && e.getNumberOfClicks() == 2)
        openTextEntry();

    if (isTimerRunning())
        stopTimer();

    mouseHeld = false;
    if (onDragEnd)
        onDragEnd();
    repaint();
}

void ScrubbableInput::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Steps start from the owner's value, which may differ from the last working one, for example
    // after a rounded Shift drag.
    reloadValue();

    // Shift adds the raw horizontal delta. Otherwise only the sign of deltaY counts, so one event
    // moves one interval however large its delta.
    if (e.mods.isShiftDown())
        value += wheel.deltaX;
    else if (wheel.deltaY > 0.0f)
        value += interval;
    else if (wheel.deltaY < 0.0f)
        value -= interval;

    value = clampToRange (value);
    if (setValue)
        setValue (value);
    repaint();
}

void ScrubbableInput::timerCallback()
{
    if (mouseHeld)
        repaint();
}

void ScrubbableInput::openTextEntry()
{
    // The cast holds because getTextEntry() returns the object kept in textEntry.
    auto& entry = static_cast<TextEntry&> (getTextEntry());
    editing = true;
    entry.setVisible (true);

    juce::String text;
    // Without textFromValue the number is shown with two decimals.
    if (getValue)
        text = textFromValue ? textFromValue (getValue()) : juce::String (getValue(), 2);

    entry.setText (text, juce::sendNotification);
    // Keyboard focus is asked for after the entry is made visible, as a hidden component cannot
    // take it.
    entry.takeKeyboard();
    entry.selectAll();
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void ScrubbableInput::textEntryLostFocus()
{
    // The entry may have taken the keyboard back from a window that regained
    // it (see TextEntry): that loss closes nothing.
    if (editing && textEntry != nullptr && textEntry->hasKeyboardFocus (false))
        return;

    applyTypedText();
}

void ScrubbableInput::applyTypedText()
{
    if (editing && textEntry != nullptr)
    {
        const auto text = textEntry->getText();
        // Without a parser, text holding no number reads as 0 and is then clamped: "abc" in a
        // range of 1 to 16 gives 1.
        const float typed = valueFromText ? valueFromText (text) : text.getFloatValue();
        const float clamped = clampToRange (typed);

        // Closed before writing: the write broadcasts, and a refresh must find the box shut.
        closeTextEntry();
        if (setValue)
            setValue (clamped);
    }

    // Picks up what the owner made of the write, which may not be the number sent.
    reloadValue();
}

void ScrubbableInput::closeTextEntry()
{
    // Cleared before hiding, so a focus loss caused by the hiding finds no edit to apply and
    // writes nothing, also after Escape.
    editing = false;
    if (textEntry != nullptr)
        textEntry->setVisible (false);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    repaint();

    // Let go once the entry's own key or focus call that closed it is over.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<ScrubbableInput> (this)]
    {
        // An entry reopened before this message runs is in use again and is kept.
        if (safeThis != nullptr && ! safeThis->editing)
            safeThis->textEntry.reset();
    });
}

} // namespace qlw

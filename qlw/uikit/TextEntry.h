#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qlw
{
/**
    A text entry that keeps the keyboard it was given until a click or a key
    moves it on, or the window loses it.

    Under a click-to-focus window manager each press in a host's window moves
    the keyboard to the host's frame, and the plug-in's window takes it straight
    back. A double click opens an entry before the window hears that it has the
    keyboard again; JUCE then hands the keyboard to whatever held it before the
    press (the window's top, or a control), away from the entry, and typed text
    goes there. The entry notices and takes the keyboard back.

    Message thread only.
*/
class TextEntry : public juce::TextEditor,
                  private juce::FocusChangeListener
{
public:
    explicit TextEntry (const juce::String& name = {});
    ~TextEntry() override;

    /** Grabs the keyboard, and takes it back should the window hand it on
        before the grab has even been seen to take. */
    void takeKeyboard();

private:
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void globalFocusChanged (juce::Component* focused) override;

    /** True when `focused`, in this window, holds the keyboard although
        neither a click nor a key took it from the entry. */
    bool wasDisplacedBy (juce::Component* focused) const;

    bool lostSinceGained = false;
    FocusChangeType lastLoss = focusChangedDirectly;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextEntry)
};

/** A label whose editor (double click, or as the label is set) is a TextEntry. */
class EntryLabel : public juce::Label
{
public:
    using juce::Label::Label;

protected:
    juce::TextEditor* createEditorComponent() override;
};

} // namespace qlw

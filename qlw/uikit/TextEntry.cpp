/*
 * Holds keyboard focus in a text entry by watching focus changes across the whole desktop. Taking
 * or gaining the keyboard starts the watch, focusLost records how it went, and globalFocusChanged
 * uses that record to grab it back or stop watching. EntryLabel supplies such an entry as its
 * editor.
 */
#include "qlw/uikit/TextEntry.h"

namespace qlw
{
TextEntry::TextEntry (const juce::String& name) : juce::TextEditor (name) {}

TextEntry::~TextEntry()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void TextEntry::takeKeyboard()
{
    // Forgets an earlier loss; a click remembered from last time would make wasDisplacedBy refuse
    // to take the keyboard back.
    lostSinceGained = false;
    juce::Desktop::getInstance().addFocusChangeListener (this);
    grabKeyboardFocus();
}

void TextEntry::focusGained (FocusChangeType cause)
{
    lostSinceGained = false;
    // Listened to from the first grab on: a displacement may come before JUCE
    // has told the entry that it holds the keyboard at all.
    juce::Desktop::getInstance().addFocusChangeListener (this);
    juce::TextEditor::focusGained (cause);
}

void TextEntry::focusLost (FocusChangeType cause)
{
    lostSinceGained = true;
    lastLoss = cause;
    // After a direct change the watch goes on, because globalFocusChanged still has to judge who
    // received the keyboard.
    if (cause != focusChangedDirectly)
        juce::Desktop::getInstance().removeFocusChangeListener (this);

    juce::TextEditor::focusLost (cause);
}

void TextEntry::globalFocusChanged (juce::Component* focused)
{
    if (focused == this)
        return;

    // With a null component nothing is grabbed, but the watch continues, so a later hand-over to
    // the window's top is still caught.
    if (isShowing() && wasDisplacedBy (focused))
        grabKeyboardFocus();
    else if (focused != nullptr)
        juce::Desktop::getInstance().removeFocusChangeListener (this);
}

bool TextEntry::wasDisplacedBy (juce::Component* focused) const
{
    auto* top = getTopLevelComponent();
    const bool inThisWindow = focused != nullptr && (focused == top || top->isParentOf (focused));
    return inThisWindow && (! lostSinceGained || lastLoss == focusChangedDirectly);
}

juce::TextEditor* EntryLabel::createEditorComponent()
{
    // As juce::Label makes its editor, in the label's font and colours.
    auto* entry = new TextEntry (getName());
    entry->applyFontToAllText (getLookAndFeel().getLabelFont (*this));
    copyAllExplicitColoursTo (*entry);

    // The label and the editor use different colour ids, so these three are translated;
    // unspecified ones keep the editor's own colour.
    for (const auto& [labelId, entryId] : { std::pair { textWhenEditingColourId, juce::TextEditor::textColourId },
                                            std::pair { backgroundWhenEditingColourId, juce::TextEditor::backgroundColourId },
                                            std::pair { outlineWhenEditingColourId, juce::TextEditor::focusedOutlineColourId } })
        if (isColourSpecified (labelId))
            entry->setColour (entryId, findColour (labelId));

    return entry;
}

} // namespace qlw

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qlw
{
/** The dark centre of the dialog: an optional picture column on the left, a
    title, a message or a caller's component. The modal owns it and fills it. */
class ModalBody : public juce::Component
{
public:
    ModalBody() = default;

    /** The flags, title and message of the dialog being shown. */
    void setTexts (int newFlags, const juce::String& newTitle, const juce::String& newMessage);
    int getFlags() const noexcept { return flags; }
    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getMessage() const noexcept { return message; }

    /** Puts the caller's component in the body (not owned); nullptr removes it. */
    void setContent (juce::Component* newContent);
    juce::Component* getContent() const noexcept { return content; }

    /** The picture column's picture; once set, the column stays. */
    void setPicture (const juce::Image& newPicture);
    bool showsPicture() const noexcept;
    int getPictureWidth() const noexcept { return pictureWidth; }

    /** Where the message (or an inset content) goes inside the given area. */
    juce::Rectangle<int> getTextArea (juce::Rectangle<int> area) const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::String title;
    juce::String message;
    int flags = 0;
    juce::Component* content = nullptr;
    juce::Image picture;
    bool hasPicture = false;
    int pictureWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalBody)
};
} // namespace qlw

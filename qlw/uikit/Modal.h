#pragma once

#include "qlw/uikit/CancelButton.h"
#include "qlw/uikit/ModalBody.h"
#include "qlw/uikit/OKButton.h"
#include "qlw/utility/SharedTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qlw
{
/** The kit's in-window dialog. It covers its owner, fades in a blurred,
    half-resolution copy of the window behind a dark veil, and shows a centred
    body with up to two buttons, OK and Cancel. Clicks outside the body stop
    here and never reach the window below. Message thread only. */
class Modal : public juce::Component,
              public SharedTimer
{
public:
    enum Flags
    {
        showOK = 1,
        showCancel = 2,
        closeOnClickOutside = 4, // a left release outside the body closes with clickedOutside
        showTitle = 8,
        showMessage = 16,
        okDisabled = 32,
        contentNotInset = 64, // the content gets the whole body, less the picture column
        noPicture = 128
    };

    enum results
    {
        okClicked = 1,
        cancelClicked = 2,
        clickedOutside = 3,
        replaced = 4 // show was called while the previous dialog's callback was still set
    };

    struct Options
    {
        juce::Image* image = nullptr;        // the window to blur behind the dialog; none keeps the last one
        juce::String title;
        juce::String message;
        int flags = 0;
        int width = 0;                       // body width; 0 keeps the current one
        int height = 0;                      // body height; 0 keeps the current one (it may still grow)
        juce::Component* content = nullptr;  // not owned
        bool noFade = false;
    };

    // Blur radii of the fade-in, one per tick.
    static constexpr int blurRadii[] { 1, 2, 4, 7, 11, 19, 25, 32, 40 };
    static constexpr int fadeTicksPerSecond = 25;

    Modal();
    ~Modal() override;

    /** Shows the dialog, or changes the one showing without fading again. Assign
        onResult after this: a callback still set is told it was replaced. */
    void show (Options options);

    /** Forgets the content and the callback and hides the dialog. */
    void close();

    /** Escape closes a dialog that a click outside would close, with the same
        result; true when it did. The window's key handler asks first. */
    bool closeWithKey (const juce::KeyPress& key);

    void setOKButtonEnabled (bool enabled);
    void setImage (const juce::Image& picture);
    void setBodySize (int width, int height);

    /** Height the message needs at the given body width, in the measuring font. */
    static int measureMessage (const juce::String& text, int width);

    std::function<void (results, Modal*)> onResult;

    ModalBody& getBody() noexcept { return body; }
    OKButton& getOKButton() noexcept { return okButton; }
    CancelButton& getCancelButton() noexcept { return cancelButton; }
    const juce::Image& getBackdrop() const noexcept { return backdrop; }
    const juce::Image& getBlurredBackdrop() const noexcept { return blurred; }
    float getBackdropAlpha() const noexcept { return alpha; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& e) override;
    void timerCallback() override;

private:
    void takeBackdrop (const juce::Image& snapshot);
    void finishWith (results result);

    ModalBody body;
    OKButton okButton;
    CancelButton cancelButton;
    int bodyWidth = 300;
    int bodyHeight = 100;
    juce::Image shadow;
    juce::Image backdrop;
    juce::Image blurred;
    float alpha = 1.0f;
    unsigned int blurStep = 0;
    unsigned int showCount = 0; // tells a result callback that opened another dialog from one that did not

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Modal)
};
} // namespace qlw

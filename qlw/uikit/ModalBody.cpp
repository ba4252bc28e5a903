/*
 * Lays out and draws the dialog's centre from the flags last given to setTexts(). resized() works
 * out the picture column and places the caller's component; paint() then uses the same column
 * width and text area, so a message and inset content share one place. Flags and content must
 * therefore be set before resized() runs, as Modal::show() does.
 */
#include "qlw/uikit/ModalBody.h"

#include "qlw/uikit/Modal.h"
#include "qlw/utility/Fonts.h"
#include "qlw/utility/QlwShared.h"

namespace qlw
{
void ModalBody::setTexts (int newFlags, const juce::String& newTitle, const juce::String& newMessage)
{
    flags = newFlags;
    title = newTitle;
    message = newMessage;
    repaint();
}

void ModalBody::setContent (juce::Component* newContent)
{
    // The old component is only unparented, not deleted. The caller must keep the new one alive
    // for as long as it is set.
    if (content != nullptr)
        removeChildComponent (content);

    content = newContent;

    if (content != nullptr)
        addAndMakeVisible (content);
}

void ModalBody::setPicture (const juce::Image& newPicture)
{
    picture = newPicture;
    hasPicture = true;
    repaint();
}

bool ModalBody::showsPicture() const noexcept
{
    return hasPicture && (flags & Modal::noPicture) == 0;
}

juce::Rectangle<int> ModalBody::getTextArea (juce::Rectangle<int> area) const
{
    // For 300 by 150 with a title and OK, the inset leaves 270 by 130, the title and button strips
    // take 30 and 20, and the two 5-pixel gaps leave 270 by 70 at (15, 45).
    area = area.reduced (15, 10);
    if ((flags & Modal::showTitle) != 0)
        area.removeFromTop (30);
    if ((flags & (Modal::showOK | Modal::showCancel)) != 0)
        area.removeFromBottom (20);
    area.removeFromTop (5);
    area.removeFromBottom (5);
    return area;
}

void ModalBody::resized()
{
    // A third of the height, so the picture column keeps its shape as the body grows taller.
    pictureWidth = showsPicture() ? (int) (getHeight() / 3.0) : 0;

    if (content != nullptr)
    {
        auto area = (flags & Modal::contentNotInset) != 0 ? getLocalBounds() : getTextArea (getLocalBounds());
        // A 150-pixel height gives a 50-pixel column, so the content's left edge moves 70 pixels.
        if (pictureWidth > 0)
            area.removeFromLeft (pictureWidth + 20);
        content->setBounds (area);
    }
}

void ModalBody::paint (juce::Graphics& g)
{
    g.setColour (Colours::dark);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);

    const auto withPicture = showsPicture();
    if (withPicture)
        g.drawImage (picture, juce::Rectangle<int> (0, 0, pictureWidth, getHeight()).toFloat(),
                     juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop);

    g.setColour (juce::Colours::white);

    if ((flags & Modal::showMessage) != 0)
    {
        auto area = getTextArea (getLocalBounds());
        if (withPicture)
            area.removeFromLeft (pictureWidth + 20);

        // The clip must end with this block, because the title lies above the text area.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area);
        g.setFont (Fonts::regular (10.0f));
        g.drawFittedText (message, area, juce::Justification::topLeft, 100, 0.0f);
    }

    if ((flags & Modal::showTitle) != 0)
    {
        const auto x = withPicture ? pictureWidth + 10 : 10;
        const auto p = withPicture ? pictureWidth : 0;
        g.setFont (Fonts::semiBold (15.0f));
        g.drawText (title, juce::Rectangle<int> (x, 10, getWidth() - p - 20, 20), juce::Justification::topLeft, true);
    }
}
} // namespace qlw

/*
 * Runs one reusable in-window dialog. show() applies the options, sizes the body and may start a
 * timer whose ticks blur a half-size picture of the window while its opacity rises; paint() lays
 * that picture, a veil and the body's shadow beneath the children. Button clicks, Escape and
 * outside clicks all pass through finishWith(), which reports to onResult and then closes unless
 * the callback called show(). The fade state lives in alpha and blurStep, which show() resets and
 * the timer advances.
 */
#include "qlw/uikit/Modal.h"

#include "qlw/graphics/ImageOperations.h"
#include "qlw/utility/Fonts.h"

namespace qlw
{
Modal::Modal()
{
    addAndMakeVisible (body);
    addChildComponent (okButton);
    addChildComponent (cancelButton);

    okButton.onClick = [this] { finishWith (okClicked); };
    cancelButton.onClick = [this] { finishWith (cancelClicked); };
}

Modal::~Modal()
{
    stopTimer();
    body.setContent (nullptr);
}

void Modal::finishWith (results result)
{
    const auto shownBefore = showCount;

    if (onResult)
        onResult (result, this);

    // A callback that went straight on to the next dialog keeps that one open.
    if (showCount == shownBefore)
        close();
}

void Modal::takeBackdrop (const juce::Image& snapshot)
{
    // Half size leaves a quarter of the pixels to blur on each tick: 801 by 600 becomes 400 by
    // 300. A side under two pixels halves to zero and clears the backdrop.
    const auto w = snapshot.getWidth() / 2, h = snapshot.getHeight() / 2;
    if (w <= 0 || h <= 0)
    {
        backdrop = {};
        return;
    }

    backdrop = juce::Image (snapshot.getFormat(), w, h, true);
    juce::Graphics g (backdrop);
    g.drawImage (snapshot, backdrop.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void Modal::show (Options o)
{
    ++showCount;

    if (o.image != nullptr && o.image->isValid())
        takeBackdrop (*o.image);

    // The earlier callback is told before its content is removed and its texts are overwritten.
    if (onResult)
        onResult (replaced, this);

    body.setContent (o.content);

    okButton.setEnabled ((o.flags & okDisabled) == 0);

    body.setTexts (o.flags, o.title, o.message);

    if (o.width != 0)
        bodyWidth = o.width;
    if (o.height != 0)
        bodyHeight = o.height;

    // A 40-pixel message with a title and an OK button needs 40 + 20 + 30 + 25 = 115.
    auto needed = measureMessage (o.message, bodyWidth) + 20;
    if ((o.flags & showTitle) != 0)
        needed += 30;

    if ((o.flags & (showOK | showCancel)) != 0)
    {
        needed += 25;
        okButton.setVisible ((o.flags & showOK) != 0);
        cancelButton.setVisible ((o.flags & showCancel) != 0);
    }
    else
    {
        okButton.setVisible (false);
        cancelButton.setVisible (false);
    }

    // This step can only raise the height, and no further than the dialog's own: 100 becomes 115
    // for a need of 115, but stays 100 in a 90-pixel window. The result is kept for later calls
    // that pass 0.
    bodyHeight = juce::jmax (bodyHeight, juce::jmin (needed, getHeight()));

    if (! isVisible() && ! o.noFade)
    {
        alpha = 0.0f;
        blurStep = 0;
        startTimerHz (fadeTicksPerSecond);
    }

    setVisible (true);
    resized();
}

void Modal::close()
{
    body.setContent (nullptr);
    onResult = nullptr;
    setVisible (false);

    // A button clicked quicker than a frame keeps JUCE's timer ticking ten
    // times a second until it paints its release, which a hidden dialog never
    // does; hiding the button itself lets the timer stop (show sets them again).
    okButton.setVisible (false);
    cancelButton.setVisible (false);
}

bool Modal::closeWithKey (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey || ! isVisible() || (body.getFlags() & closeOnClickOutside) == 0)
        return false;

    finishWith (clickedOutside);
    return true;
}

void Modal::setOKButtonEnabled (bool enabled)
{
    okButton.setEnabled (enabled);
}

void Modal::setImage (const juce::Image& picture)
{
    body.setPicture (picture);
}

void Modal::setBodySize (int width, int height)
{
    bodyWidth = width;
    bodyHeight = height;
    resized();
}

int Modal::measureMessage (const juce::String& text, int width)
{
    juce::AttributedString attributed;
    attributed.append (text, Fonts::regular());

    juce::TextLayout layout;
    // The 30 pixels match the 15-pixel inset on each side in ModalBody::getTextArea().
    layout.createLayout (attributed, (float) (width - 30));
    return (int) std::ceil (layout.getHeight());
}

void Modal::timerCallback()
{
    if (! backdrop.isValid())
    {
        if (auto* top = getTopLevelComponent())
            takeBackdrop (top->createComponentSnapshot (top->getLocalBounds(), true, 1.0f));

        // A window too small to halve has no backdrop to fade in.
        if (! backdrop.isValid())
        {
            alpha = 1.0f;
            stopTimer();
            repaint();
        }
        return;
    }

    if (alpha < 1.0f)
    {
        // Ten steps of 0.1 at 25 ticks a second take about 0.4 seconds. The nine radii run out one
        // tick earlier, and the last blur stays.
        alpha += 0.1f;

        if (blurStep < (unsigned int) std::size (blurRadii))
        {
            if (backdrop.getWidth() > 0 && backdrop.getHeight() > 0)
            {
                // Plain juce::Image copies share their pixels, so a real copy is blurred. Starting
                // from the sharp backdrop each time keeps the radii from adding up.
                blurred = backdrop.createCopy();
                stackBlur (blurred, blurRadii[blurStep]);
            }
            ++blurStep;
        }

        repaint();
    }
    else
    {
        stopTimer();
        repaint();
    }
}

void Modal::paint (juce::Graphics& g)
{
    if (alpha < 1.0f)
        g.setOpacity (alpha);

    if (blurred.isValid())
        g.drawImage (blurred, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    // The veil and the shadow stand at once; only the blurred window fades in.
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.fillAll();

    // Made at the first paint of each body size: a window that never shows
    // its dialog, or shows it at one size, blurs no shadow for the others.
    if (! shadow.isValid() && bodyWidth > 0 && bodyHeight > 0)
    {
        // The 30-pixel margin gives the blur room to spread: a 300 by 100 body gets a 360 by 160
        // image.
        shadow = juce::Image (juce::Image::ARGB, bodyWidth + 60, bodyHeight + 60, true);
        {
            juce::Graphics shape (shadow);
            shape.setColour (juce::Colours::black);
            shape.fillRoundedRectangle (juce::Rectangle<int> (30, 30, bodyWidth, bodyHeight).toFloat(), 3.0f);
        }
        stackBlur (shadow, 9);
    }

    if (shadow.isValid())
    {
        g.setOpacity (0.6f);
        g.drawImageAt (shadow, getWidth() / 2 - shadow.getWidth() / 2, getHeight() / 2 - shadow.getHeight() / 2 + 5);
    }
}

void Modal::resized()
{
    const auto x = getWidth() / 2 - bodyWidth / 2;
    const auto y = getHeight() / 2 - bodyHeight / 2;
    body.setBounds (x, y, bodyWidth, bodyHeight);
    // setBounds() triggers no layout when the size is unchanged, yet the flags or content may
    // differ.
    body.resized();

    const auto h = juce::jmax (okButton.getHeight(), cancelButton.getHeight());
    const auto buttonTop = y + bodyHeight - h - 10;
    auto right = bodyWidth;

    if (okButton.isVisible())
    {
        // Buttons are placed from right to left, so a lone Cancel takes OK's place. With a
        // 300-pixel body and 80-pixel buttons, OK starts at 210 and Cancel at 120.
        right -= okButton.getWidth() + 10;
        okButton.setTopLeftPosition (x + right, buttonTop);
    }

    if (cancelButton.isVisible())
    {
        right -= cancelButton.getWidth() + 10;
        cancelButton.setTopLeftPosition (x + right, buttonTop);
    }

    if (shadow.getWidth() != bodyWidth + 60 || shadow.getHeight() != bodyHeight + 60)
        shadow = {};
}

void Modal::mouseUp (const juce::MouseEvent& e)
{
    // JUCE sends a release to the component that was pressed, so presses on the body or the
    // buttons do not arrive here.
    if ((body.getFlags() & closeOnClickOutside) == 0 || ! e.mods.isLeftButtonDown())
        return;

    finishWith (clickedOutside);
}
} // namespace qlw

#include "qlw/uikit/AboutWindow.h"

#include "qlw/laf/QLWLaF.h"

namespace qlw
{
AboutWindow::AboutWindow()
    : juce::ComponentMovementWatcher (this)
{
    addAndMakeVisible (scroller);

    scrollBar.setAutoHide (true);
    // Light enough to be seen as a control on the dark dialog.
    scrollBar.setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha (0.4f));
    scrollBar.addListener (this);
    // Holding the bar holds the roll, as holding the text does.
    scrollBar.addMouseListener (this, false);
    addAndMakeVisible (scrollBar);
}

AboutWindow::~AboutWindow()
{
    scrollBar.removeMouseListener (this);
    scrollBar.removeListener (this);
    stopTimer();
}

void AboutWindow::setText (const juce::String& text)
{
    scroller.setText (text);
}

void AboutWindow::restart()
{
    position = (float) getHeight();
}

void AboutWindow::showFromTop()
{
    moveTo ((float) topFadeHeight);
}

void AboutWindow::moveTo (float newPosition)
{
    position = newPosition;
    scroller.setTopLeftPosition (0, (int) position);
    // The bar shows the part of the text between the two fades.
    const auto shown = juce::jmax (1, getHeight() - topFadeHeight - bottomFadeHeight);
    scrollBar.setCurrentRange ((double) topFadeHeight - position, (double) shown, juce::dontSendNotification);
    repaint();
}

void AboutWindow::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    moveTo ((float) (topFadeHeight - newRangeStart));
}

void AboutWindow::paintOverChildren (juce::Graphics& g)
{
    // Only over the text: the scroll bar in the margin stays whole.
    const auto background = Colours::dark;
    const auto width = scroller.getWidth();
    const auto bottom = (float) getHeight();
    g.setGradientFill (juce::ColourGradient (background, 0.0f, 0.0f,
                                             background.withAlpha (0.0f), 0.0f, (float) topFadeHeight, false));
    g.fillRect (0, 0, width, topFadeHeight);
    g.setGradientFill (juce::ColourGradient (background.withAlpha (0.0f), 0.0f, bottom - (float) bottomFadeHeight,
                                             background, 0.0f, bottom, false));
    g.fillRect (0, getHeight() - bottomFadeHeight, width, bottomFadeHeight);
}

void AboutWindow::resized()
{
    const auto layout = AboutScroller::layoutText (scroller.getText(), (float) (getWidth() - marginWidth));
    position = (float) getHeight();
    scroller.setBounds (0, (int) position, getWidth() - marginWidth, (int) (layout.getHeight() + 20.0f));

    scrollBar.setBounds (getWidth() - (marginWidth + scrollBarWidth) / 2, topFadeHeight / 4, scrollBarWidth,
                         getHeight() - (topFadeHeight + bottomFadeHeight) / 4);
    scrollBar.setRangeLimits (0.0, (double) scroller.getHeight(), juce::dontSendNotification);
    // A wheel notch (about two single steps) moves the text by a line.
    if (layout.getNumLines() > 0)
        scrollBar.setSingleStepSize (layout.getLine (0).getLineBoundsY().getLength() / 2.0);
    moveTo (position);
}

void AboutWindow::timerCallback()
{
    if (! mouseHeld)
    {
        if (speed < restingSpeed)
            speed += speedStep;
        else if (speed > restingSpeed)
            speed -= speedStep;
    }
    else if (rightButton)
    {
        if (speed < fastSpeed)
            speed += speedStep;
    }
    else if (speed > 0.0f)
    {
        speed -= speedStep;
    }

    position -= speed;

    if (position < (float) -scroller.getHeight())
        restart();

    moveTo (position);
}

void AboutWindow::mouseDown (const juce::MouseEvent& e)
{
    mouseHeld = true;
    // A later left press must slow the text even after an earlier right one.
    rightButton = e.mods.isRightButtonDown();
}

void AboutWindow::mouseUp (const juce::MouseEvent&)
{
    mouseHeld = false;
}

void AboutWindow::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Over the text as over the bar: the bar keeps the view within the text.
    if (e.eventComponent != &scrollBar)
        scrollBar.mouseWheelMove (e, wheel);
}

// Credits that nobody sees need no ticks: the window lives as long as the editor
// but is on screen only while the dialog shows it.
void AboutWindow::updateTimer()
{
    if (isShowing())
    {
        if (! isTimerRunning())
            startTimerHz (ticksPerSecond);
    }
    else
    {
        stopTimer();
    }
}

void AboutWindow::visibilityChanged() { updateTimer(); }
void AboutWindow::componentPeerChanged() { updateTimer(); }
void AboutWindow::componentVisibilityChanged() { updateTimer(); }
} // namespace qlw

#include "qlw/uikit/AboutWindow.h"

#include "qlw/laf/QLWLaF.h"

namespace qlw
{
AboutWindow::AboutWindow()
    : juce::ComponentMovementWatcher (this)
{
    addAndMakeVisible (scroller);
}

AboutWindow::~AboutWindow()
{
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
    position = (float) topFadeHeight;
    scroller.setTopLeftPosition (0, (int) position);
    repaint();
}

void AboutWindow::paintOverChildren (juce::Graphics& g)
{
    const auto background = Colours::dark;
    g.setGradientFill (juce::ColourGradient (background, 0.0f, 0.0f,
                                             background.withAlpha (0.0f), 0.0f, (float) topFadeHeight, false));
    g.fillRect (0, 0, getWidth(), topFadeHeight);
}

void AboutWindow::resized()
{
    const auto layout = AboutScroller::layoutText (scroller.getText(), (float) (getWidth() - 20));
    position = (float) getHeight();
    scroller.setBounds (0, (int) position, getWidth() - 20, (int) (layout.getHeight() + 20.0f));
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

    scroller.setTopLeftPosition (0, (int) position);
    repaint();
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

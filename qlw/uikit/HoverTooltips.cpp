#include "qlw/uikit/HoverTooltips.h"

namespace qlw
{
HoverTooltips::HoverTooltips (juce::Component& windowToWatch, int millisecondsBeforeTipAppears)
    : window (windowToWatch), delayMs (millisecondsBeforeTipAppears)
{
    setInterceptsMouseClicks (false, false);
    window.addChildComponent (this);
    window.addMouseListener (this, true);
}

HoverTooltips::~HoverTooltips()
{
    cancelPendingUpdate();
    stopTimer();
    window.removeMouseListener (this);
    tips.reset();
    window.removeChildComponent (this);
}

void HoverTooltips::displayTip (juce::Point<int> screenPosition, const juce::String& tip)
{
    pointerMoved();
    tips->displayTip (screenPosition, tip);
}

void HoverTooltips::release()
{
    cancelPendingUpdate();
    stopTimer();
    tips.reset();
}

void HoverTooltips::mouseEnter (const juce::MouseEvent&) { pointerMoved(); }
void HoverTooltips::mouseMove (const juce::MouseEvent&) { pointerMoved(); }

// A press after the pointer rested: what it presses may explain itself with a tip.
void HoverTooltips::mouseDown (const juce::MouseEvent&) { pointerMoved(); }

void HoverTooltips::pointerMoved()
{
    cancelPendingUpdate();
    lastMoveMs = juce::Time::getMillisecondCounter();

    if (! isTimerRunning())
        startTimer (1000);

    if (tips != nullptr)
        return;

    tips = std::make_unique<juce::TooltipWindow> (&window, delayMs);
    tips->setOpaque (false);
}

void HoverTooltips::mouseExit (const juce::MouseEvent&)
{
    // Moving between two of the window's components leaves one as it enters
    // the other: whether the pointer left the window is known after both.
    triggerAsyncUpdate();
}

void HoverTooltips::handleAsyncUpdate()
{
    if (! isPointerOver())
        release();
}

void HoverTooltips::timerCallback()
{
    const auto resting = juce::Time::getMillisecondCounter() - lastMoveMs >= (juce::uint32) restingMs;

    if (! isPointerOver() || (resting && (tips == nullptr || ! tips->isVisible())))
        release();
}

bool HoverTooltips::isPointerOver() const
{
    // Where the window system's last pointer event put it, as the tooltip window reads it.
    const auto pointer = juce::Desktop::getInstance().getMainMouseSource();
    auto* under = pointer.getComponentUnderMouse();
    return pointer.isDragging() || under == &window || window.isParentOf (under);
}
} // namespace qlw

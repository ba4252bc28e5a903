#include "qlw/uikit/PauseWhileHidden.h"

#include "qlw/utility/SharedTimer.h"

namespace qlw
{
namespace
{
template <typename Visit>
void visitTree (juce::Component& component, Visit&& visit)
{
    visit (component);
    for (auto* child : component.getChildren())
        visitTree (*child, visit);
}

/** A component's own timer, of either kind: its interval, or 0 when it runs none. */
int runningInterval (juce::Component& component)
{
    if (auto* timer = dynamic_cast<SharedTimer*> (&component); timer != nullptr && timer->isTimerRunning())
        return timer->getTimerInterval();
    if (auto* timer = dynamic_cast<juce::Timer*> (&component); timer != nullptr && timer->isTimerRunning())
        return timer->getTimerInterval();
    return 0;
}

void stopOwnTimer (juce::Component& component)
{
    if (auto* timer = dynamic_cast<SharedTimer*> (&component))
        timer->stopTimer();
    if (auto* timer = dynamic_cast<juce::Timer*> (&component))
        timer->stopTimer();
}

void startOwnTimer (juce::Component& component, int intervalMs)
{
    // One that started again on its own meanwhile is left as it is.
    if (auto* timer = dynamic_cast<SharedTimer*> (&component); timer != nullptr && ! timer->isTimerRunning())
        timer->startTimer (intervalMs);
    if (auto* timer = dynamic_cast<juce::Timer*> (&component); timer != nullptr && ! timer->isTimerRunning())
        timer->startTimer (intervalMs);
}
} // namespace

PauseWhileHidden::PauseWhileHidden (juce::Component& rootToWatch)
    : juce::ComponentMovementWatcher (&rootToWatch),
      root (rootToWatch),
      frames (&rootToWatch, [this] { SharedTimer::frameArrived (this); })
{
}

PauseWhileHidden::~PauseWhileHidden()
{
    SharedTimer::removeFrameSource (this);
}

void PauseWhileHidden::setHostWindowShowing (bool showing)
{
    hostWindowShowing = showing;
    update();
}

void PauseWhileHidden::update()
{
    const auto showing = hostWindowShowing && root.isShowing();

    if (showing && paused)
        resume();
    else if (! showing && ! paused)
        pause();

    // Frames come only from a window that has one, and are worth taking only on screen.
    if (showing)
        SharedTimer::addFrameSource (this);
    else
        SharedTimer::removeFrameSource (this);
}

void PauseWhileHidden::pause()
{
    paused = true;
    stoppedTimers.clear();

    visitTree (root, [this] (juce::Component& component)
    {
        if (const auto intervalMs = runningInterval (component); intervalMs > 0)
        {
            stoppedTimers.push_back ({ &component, intervalMs });
            stopOwnTimer (component);
        }
    });

    if (onShowingChanged != nullptr)
        onShowingChanged (false);
}

void PauseWhileHidden::resume()
{
    paused = false;

    if (onShowingChanged != nullptr)
        onShowingChanged (true);

    // A component that was deleted meanwhile is left out.
    for (auto& stopped : stoppedTimers)
        if (auto* component = stopped.component.getComponent())
            startOwnTimer (*component, stopped.intervalMs);

    stoppedTimers.clear();
    root.repaint();
}
} // namespace qlw

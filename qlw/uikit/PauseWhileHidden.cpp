#include "qlw/uikit/PauseWhileHidden.h"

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
} // namespace

PauseWhileHidden::PauseWhileHidden (juce::Component& rootToWatch)
    : juce::ComponentMovementWatcher (&rootToWatch), root (rootToWatch)
{
}

PauseWhileHidden::~PauseWhileHidden() = default;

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
}

void PauseWhileHidden::pause()
{
    paused = true;
    stoppedTimers.clear();

    visitTree (root, [this] (juce::Component& component)
    {
        if (auto* timer = dynamic_cast<juce::Timer*> (&component); timer != nullptr && timer->isTimerRunning())
        {
            stoppedTimers.emplace_back (&component, timer->getTimerInterval());
            timer->stopTimer();
        }
    });
}

void PauseWhileHidden::resume()
{
    paused = false;

    // A component that was deleted meanwhile, or started its timer again on its
    // own, is left as it is.
    for (auto& [component, periodMs] : stoppedTimers)
        if (auto* timer = dynamic_cast<juce::Timer*> (component.getComponent()); timer != nullptr && ! timer->isTimerRunning())
            timer->startTimer (periodMs);

    stoppedTimers.clear();
    root.repaint();
}
} // namespace qlw

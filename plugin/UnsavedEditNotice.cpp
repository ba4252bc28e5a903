#include "plugin/UnsavedEditNotice.h"

#include "plugin/VexmoreShared.h"

namespace vxm
{
UnsavedEditNotice::UnsavedEditNotice (Callbacks callbacksToUse) : callbacks (std::move (callbacksToUse))
{
}

UnsavedEditNotice::~UnsavedEditNotice()
{
    stopTimer();
    for (auto& tree : watched)
        tree->removeListener (this);
}

void UnsavedEditNotice::watch (const juce::ValueTree& tree)
{
    watched.push_back (std::make_unique<juce::ValueTree> (tree));
    watched.back()->addListener (this);
}

void UnsavedEditNotice::documentChanged()
{
    if (! isTimerRunning())
        startTimer (gatherMilliseconds);
}

void UnsavedEditNotice::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // A load mark is the sample cache's news, left out of the edited text: a
    // document of a thousand missing files would have its text made again
    // for nothing while their marks come in.
    if (property != IDs::load_error)
        documentChanged();
}

void UnsavedEditNotice::takeAsTheHosts()
{
    stopTimer();
    gesturesWaited = 0;
    hostsText = callbacks.editedText();
}

void UnsavedEditNotice::timerCallback()
{
    // A gesture whose end never came (a button released outside every window)
    // must not hold the notice back for good.
    if (callbacks.gestureUnderWay() && ++gesturesWaited < longestGestureWait)
        return;

    stopTimer();
    gesturesWaited = 0;

    auto text = callbacks.editedText();
    if (text == hostsText)
        return;

    hostsText = std::move (text);
    callbacks.tellHost();
}
} // namespace vxm

#pragma once

#include "qlw/utility/SharedTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vxm
{
class EditorHost;

/** The lamp beside the safety-limiter controls: unlit while the limiter is off,
    green while it is on, red while it reduces the level, held for ten ticks after
    the last reduction and then fading back to green. Nothing on the audio thread
    calls the editor, so the lamp polls the Player's limiting flag, which holds
    a reduction until read: at 25 Hz while red shows, else at the rate of a
    still window. It lets every click through to the controls beneath it.
    Message thread. */
class LimiterLight : public juce::Component,
                     public qlw::SharedTimer  // public: the window holds it still while hidden
{
public:
    explicit LimiterLight (EditorHost& processor);
    /** A lamp that asks `takeLimiting` each tick whether limiting happened since
        the last one (and clears that), for a source other than the Player. */
    explicit LimiterLight (std::function<bool()> takeLimiting);
    ~LimiterLight() override;

    /** Whether the safety limiter is switched on. */
    void setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active; }

    /** The share of red in the lamp, 0 to 1. */
    float getBrightness() const noexcept { return brightness; }

    void paint (juce::Graphics&) override;
    void timerCallback() override;

private:
    juce::Image unlitImage, idleImage, limitingImage;
    float brightness = 0.0f;
    bool active = false;
    int holdCounter = 0;
    std::function<bool()> takeLimiting;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimiterLight)
};

} // namespace vxm

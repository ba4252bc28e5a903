/*
 * Cross-fades a lamp from green to red by polling a read-and-clear flag on a shared timer. Each
 * tick turns a reported reduction into a hold count, moves the brightness one step, and picks the
 * rate of the ticks that follow; paint mixes the two pictures by that brightness.
 */
#include "ui/shell/LimiterLight.h"

#include "engine/Player.h"
#include "qlw/uikit/KitPicture.h"
#include "ui/EditorHost.h"

#include "UIKitImages.h"

namespace vxm
{
namespace
{
constexpr int fadeTicksPerSecond = 25;
constexpr int holdTicks = 10; // 400 ms of red after the last reduction
constexpr float brightnessStep = 0.1f;
} // namespace

// The lambda keeps a reference to the Player, so the Player must outlive the lamp.
LimiterLight::LimiterLight (EditorHost& processor)
    : LimiterLight ([&player = processor.getPlayer()] { return player.getAndClearLimiting(); })
{
}

LimiterLight::LimiterLight (std::function<bool()> limitingSource)
    // The knobs' own green and red dots, decoded and tinted once for every light
    // and knob of every window.
    : unlitImage (qlw::UIKit::kitPicture (qlw::UIKitImages::little_light__off_png, qlw::UIKitImages::little_light__off_pngSize)),
      idleImage (qlw::UIKit::hueShiftedKitPicture (qlw::UIKitImages::little_light__on_png,
                                                   qlw::UIKitImages::little_light__on_pngSize, 80.0f)),
      limitingImage (qlw::UIKit::hueShiftedKitPicture (qlw::UIKitImages::little_light__on_png,
                                                       qlw::UIKitImages::little_light__on_pngSize, -25.0f)),
      takeLimiting (std::move (limitingSource))
{
    setInterceptsMouseClicks (false, false);
    startTimerHz (SharedTimer::stillTicksPerSecond);
}

LimiterLight::~LimiterLight()
{
    stopTimer();
}

void LimiterLight::setActive (bool shouldBeActive)
{
    active = shouldBeActive;
    repaint();
}

void LimiterLight::timerCallback()
{
    // A new report refills the count instead of adding to it. The count is spent from this same
    // tick: one lone reduction leaves 9 with brightness 0.1, and 0 with full red on the tenth
    // tick, so the fade back starts on the eleventh.
    if (takeLimiting != nullptr && takeLimiting())
        holdCounter = holdTicks;

    if (holdCounter > 0)
    {
        --holdCounter;
        if (brightness < 1.0f)
        {
            brightness = juce::jmin (1.0f, brightness + brightnessStep);
            repaint();
        }
    }
    else if (brightness > 0.0f)
    {
        brightness = juce::jmax (0.0f, brightness - brightnessStep);
        repaint();
    }

    // Chosen after the step, so the tick that brings the brightness to 0 also returns to the still
    // rate.
    keepTimerHz (holdCounter > 0 || brightness > 0.0f ? fadeTicksPerSecond : SharedTimer::stillTicksPerSecond);
}

void LimiterLight::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds();
    g.drawImage (unlitImage, area.toFloat(), juce::RectanglePlacement::stretchToFit);

    if (! active)
        return;

    // The two opacities add up to 1: at brightness 0.3 green is drawn at 0.7 and red over it at
    // 0.3.
    g.setOpacity (1.0f - brightness);
    g.drawImage (idleImage, area.toFloat(), juce::RectanglePlacement::stretchToFit);
    g.setOpacity (brightness);
    g.drawImage (limitingImage, area.toFloat(), juce::RectanglePlacement::stretchToFit);
}

} // namespace vxm

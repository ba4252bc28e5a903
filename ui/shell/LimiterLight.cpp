#include "ui/shell/LimiterLight.h"

#include "engine/Player.h"
#include "qlw/graphics/ImageOperations.h"
#include "ui/EditorHost.h"

#include "UIKitImages.h"

namespace vxm
{
namespace
{
constexpr int holdTicks = 10; // 400 ms of red after the last reduction
constexpr float brightnessStep = 0.1f;

juce::Image decodeLight (const char* data, int size, float hueDegrees)
{
    // Decoded afresh rather than taken from the image cache: the tint is applied in place.
    auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    if (image.isValid() && hueDegrees != 0.0f)
        qlw::applyHueSaturationLightness (image, hueDegrees, 100.0f, 0.0f);
    return image;
}
} // namespace

LimiterLight::LimiterLight (EditorHost& processor)
    : LimiterLight ([&player = processor.getPlayer()] { return player.getAndClearLimiting(); })
{
}

LimiterLight::LimiterLight (std::function<bool()> limitingSource)
    : unlitImage (decodeLight (qlw::UIKitImages::little_light__off_png, qlw::UIKitImages::little_light__off_pngSize, 0.0f)),
      idleImage (decodeLight (qlw::UIKitImages::little_light__on_png, qlw::UIKitImages::little_light__on_pngSize, 80.0f)),
      limitingImage (decodeLight (qlw::UIKitImages::little_light__on_png, qlw::UIKitImages::little_light__on_pngSize, -25.0f)),
      takeLimiting (std::move (limitingSource))
{
    setInterceptsMouseClicks (false, false);
    startTimerHz (25);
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
}

void LimiterLight::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds();
    g.drawImage (unlitImage, area.toFloat(), juce::RectanglePlacement::stretchToFit);

    if (! active)
        return;

    g.setOpacity (1.0f - brightness);
    g.drawImage (idleImage, area.toFloat(), juce::RectanglePlacement::stretchToFit);
    g.setOpacity (brightness);
    g.drawImage (limitingImage, area.toFloat(), juce::RectanglePlacement::stretchToFit);
}

} // namespace vxm

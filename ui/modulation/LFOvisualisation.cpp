/*
 * Polls one value on a timer and draws it as a bar growing from the centre. A tick requests a
 * repaint only when the value has changed. Painting then reads the source again, so the bar shows
 * the value of that moment, not the polled one.
 */
#include "ui/modulation/LFOvisualisation.h"


#include <cmath>

namespace vxm
{

namespace
{
constexpr int followTicksPerSecond = 20;
}

LFOvisualisation::LFOvisualisation (std::function<float()> source, bool isHorizontal, std::function<bool()> isHeard)
    : valueSource (std::move (source)), horizontal (isHorizontal), heard (std::move (isHeard))
{
    setInterceptsMouseClicks (false, false);
    setOpaque (true);
    // A new JUCE component starts out invisible, so this leaves the timer stopped until the bar is
    // shown.
    visibilityChanged();
}

LFOvisualisation::~LFOvisualisation()
{
    stopTimer();
}

void LFOvisualisation::visibilityChanged()
{
    // Being shown paints the bar anyway; the ticks only follow changes from here.
    if (isVisible())
    {
        lastPolledValue = readValue();
        startTimerHz (followTicksPerSecond);
    }
    else
        stopTimer();
}

void LFOvisualisation::timerCallback()
{
    if (! isVisible())
        return;

    const auto following = heard == nullptr || heard();
    // Set before the early return, so a resting bar keeps ticking and can notice when it is heard
    // again.
    keepTimerHz (following ? followTicksPerSecond : SharedTimer::stillTicksPerSecond);
    if (! following)
        return;

    if (const auto v = readValue(); v != lastPolledValue)
    {
        lastPolledValue = v;
        repaint();
    }
}

float LFOvisualisation::readValue() const
{
    const auto v = valueSource != nullptr ? valueSource() : 0.0f;
    // NaN differs even from itself, so letting it through would repaint on every tick.
    return std::isfinite (v) ? juce::jlimit (-1.0f, 1.0f, v) : 0.0f;
}

void LFOvisualisation::paint (juce::Graphics& g)
{
    const auto v = readValue();

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.fillAll (juce::Colours::black);

    if (v == 0.0f)
        return;

    g.setColour (layout->getColour (v > 0.0f ? "LFOVisualisationPosCol" : "LFOVisualisationNegCol"));

    if (horizontal)
    {
        const auto c = w / 2.0f;
        // Signed: at width 100, a value of -0.5 gives -25, and the bar spans 25 to 50.
        const auto len = v * c;

        if (v > 0.0f)
            g.fillRect (c, 1.0f, len, h - 2.0f);
        else
            g.fillRect (c + len, 1.0f, -len, h - 2.0f);
    }
    else
    {
        const auto c = h / 2.0f;
        const auto len = v * c;

        if (v > 0.0f)
            g.fillRect (1.0f, c - len, w - 2.0f, len);
        else
            g.fillRect (1.0f, c, w - 2.0f, -len);
    }
}

} // namespace vxm

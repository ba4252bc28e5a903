/*
 * Draws the visible part of a sample from a peak summary, with tempo lines on top. setAudioData
 * drops the old summary; updateReadiness builds the new one once the loader has finished and must
 * be called again until it returns true. Everything that reads the buffer depends on that summary
 * being built. paint draws the lanes and then the grid, and refreshGrid compares the tempo of that
 * last drawing with the present one.
 */
#include "ui/sample/WaveformDisplay.h"

#include "model/Controller.h"

#include <cmath>

namespace vxm
{
namespace
{
constexpr double minimumGridSpacing = 6.0; // pixels between grid lines
} // namespace

WaveformDisplay::WaveformDisplay (Controller* c) : controller (c)
{
    setBufferedToImage (true);
}

void WaveformDisplay::setAudioData (std::shared_ptr<AudioData> data)
{
    audioData = std::move (data);
    // Must come before updateReadiness, which returns at once while a summary is built and would
    // keep the old sample's peaks.
    peaks.clear();
    viewStart = 0.0;
    viewWidth = 1.0;
    updateReadiness();
    repaint();
}

bool WaveformDisplay::updateReadiness()
{
    if (peaks.isBuilt())
        return true;

    // Acquire: once the loader has said ready, the whole buffer is visible here.
    if (audioData == nullptr || ! audioData->ready.load (std::memory_order_acquire)
        || audioData->buffer.getNumSamples() <= 0 || audioData->buffer.getNumChannels() <= 0)
        return false;

    peaks.build (audioData->buffer);
    repaint();
    return true;
}

juce::int64 WaveformDisplay::getNumFrames() const
{
    // Asks for the summary first, so the buffer's size is not read while the loader may still be
    // filling it.
    return hasWaveform() ? audioData->buffer.getNumSamples() : 0;
}

void WaveformDisplay::setViewStart (double start)
{
    viewStart = juce::jlimit (0.0, 1.0, start);
    repaint();
}

void WaveformDisplay::setViewWidth (double width)
{
    viewWidth = juce::jlimit (0.0, 1.0, width);
    repaint();
}

int WaveformDisplay::chooseGridMode (double bpm, double visibleSeconds, double width)
{
    // Written as negated comparisons so that NaN is turned away too.
    if (! (bpm > 0.0) || ! (visibleSeconds > 0.0) || ! (width > 0.0) || ! std::isfinite (bpm))
        return -1;

    const double pixelsPerSecond = width / visibleSeconds;
    const double beat = 60.0 / bpm;
    // Finest first, so the first unit wide enough wins. At 120 bpm with 40 seconds in 1000 pixels,
    // a quarter beat is about 3.1 pixels and a beat 12.5, so the mode is 1.
    const std::pair<int, double> units[] { { 2, beat / 4.0 }, { 1, beat }, { 0, beat * 4.0 } };

    for (const auto& [mode, seconds] : units)
        if (seconds * pixelsPerSecond >= minimumGridSpacing)
            return mode;

    return -1;
}

void WaveformDisplay::paint (juce::Graphics& g)
{
    g.fillAll (layout->getColour ("ColourWaveformBG"));

    const double width = getWidth();
    const juce::int64 numFrames = getNumFrames();

    if (numFrames <= 0 || width <= 0.0 || viewWidth <= 0.0)
        return;

    const auto& buffer = audioData->buffer;
    const int channels = buffer.getNumChannels();
    const double N = (double) numFrames;
    const double visible = viewWidth * N;
    const double laneHeight = (double) getHeight() / channels;
    const double framesPerPixel = visible / width;
    // With 48000 frames over 800 pixels a block is 60 frames and a step 30, so neighbouring
    // columns overlap and no peak falls between them.
    const auto block = std::max<juce::int64> (1, (juce::int64) std::floor (framesPerPixel));
    // Half a pixel per step; a view narrower than two frames still moves on.
    const double step = std::max (framesPerPixel / 2.0, 1.0e-3);

    g.setColour (layout->getColour ("ColourWaveform"));

    for (int c = 0; c < channels; ++c)
    {
        // For two channels in 200 pixels, the second lane is centred on 150 with a half height of
        // 50; a value of 0.5 ends at 175.
        const double centre = laneHeight / 2.0 + c * laneHeight;
        const double half = laneHeight / 2.0;
        double r = viewStart * N;

        for (double x = 0.0; x < width && (juce::int64) r < numFrames && r <= N; x += 0.5, r += step)
        {
            const auto first = (juce::int64) r;
            // Shortens the last block so that it ends with the sample's last frame.
            const auto count = juce::jlimit<juce::int64> (1, block, numFrames - first);
            const auto [lo, hi] = peaks.getMinMax (c, first, count);

            // Two 0.5-pixel lines from the centre; positive values go down.
            const auto loEnd = centre + lo * half, hiEnd = centre + hi * half;
            g.fillRect (juce::Rectangle<double> (x - 0.25, std::min (centre, loEnd), 0.5, std::abs (loEnd - centre)).toFloat());
            g.fillRect (juce::Rectangle<double> (x - 0.25, std::min (centre, hiEnd), 0.5, std::abs (hiEnd - centre)).toFloat());
        }
    }

    drawGrid (g, visible);
}

double WaveformDisplay::currentGridTempo() const
{
    const int row = controller->getSingleSelected (SelectionModel::samples);
    if (row < 0)
        return 0.0;

    auto& samples = controller->getSampleListState();
    const double bpm = samples.getBpm (row);
    return samples.getBpmEnabled (row) && bpm > 0.0 && std::isfinite (bpm) ? bpm : 0.0;
}

void WaveformDisplay::refreshGrid()
{
    if (currentGridTempo() != drawnGridTempo)
        repaint();
}

void WaveformDisplay::drawGrid (juce::Graphics& g, double visibleFrames)
{
    const double bpm = currentGridTempo();
    // Stored before the early returns, so a tempo of 0 also counts as drawn and refreshGrid
    // doesn't keep repainting for it.
    drawnGridTempo = bpm;
    const double rate = audioData->sampleRate;

    if (! (bpm > 0.0) || ! (rate > 0.0) || ! (visibleFrames > 0.0))
        return;

    const double width = getWidth();
    const int mode = chooseGridMode (bpm, visibleFrames / rate, width);
    if (mode < 0)
        return;

    gridMode = mode;

    const double beat = 60.0 / bpm, bar = 4.0 * beat;
    const double unit = mode == 2 ? beat / 4.0 : (mode == 1 ? beat : bar);
    // Gives 16, 4 or 1; the rounding absorbs floating-point error in the division.
    const int linesPerBar = (int) (0.5 + bar / unit);
    const double firstFrame = viewStart * (double) getNumFrames();
    const double lastFrame = firstFrame + visibleFrames;
    const auto grid = layout->getColour ("WaveformGrid");

    // Starts at the last line at or before the left edge. Each position is computed from i, so no
    // error builds up, and i counts from the sample's start, which keeps bar lines in place while
    // scrolling.
    for (auto i = (juce::int64) std::floor ((firstFrame / rate) / unit);; ++i)
    {
        const double s = (double) i * unit * rate;
        if (s > lastFrame)
            break;
        if (s < firstFrame)
            continue;

        const bool barLine = i % linesPerBar == 0;
        const auto x = (float) (width * (s - firstFrame) / visibleFrames);
        g.setColour (grid.withAlpha (barLine ? 0.35f : 0.2f));
        g.drawLine (x, 0.0f, x, (float) getHeight(), barLine ? 1.5f : 0.75f);
    }

    // Runs inside paint, so the handler is called on every redraw that has a grid, even if the
    // unit is unchanged.
    if (onGridDrawn)
        onGridDrawn (mode);
}
} // namespace vxm

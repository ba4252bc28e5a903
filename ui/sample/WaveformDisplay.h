#pragma once

#include "engine/AudioData.h"
#include "qlw/layout/LayoutHelper.h"
#include "ui/sample/WaveformPeaks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class VexmoreAudioProcessor;

namespace vxm
{
class Controller;

/** The sample of the displayed row as a waveform, one lane per channel, with a
    beat grid when the row has a tempo. Draws into a cached image, so markers and
    overlays moving over it cost no waveform redraw. Message thread only.

    The sample cache fills the data on its loader thread: nothing of it is read
    until its ready flag is set, and a sample of no frames shows no waveform. */
class WaveformDisplay : public juce::Component
{
public:
    explicit WaveformDisplay (Controller* controller);

    /** Takes the data and shows all of it. */
    void setAudioData (std::shared_ptr<AudioData> data);
    std::shared_ptr<AudioData> getAudioData() const { return audioData; }
    /** Checks the data's ready flag; once it is set, builds the peak summary and
        repaints. True when the waveform is drawable. */
    bool updateReadiness();
    /** The data is loaded and has at least one frame. */
    bool hasWaveform() const noexcept { return peaks.isBuilt(); }
    juce::int64 getNumFrames() const;

    void setViewStart (double start);
    void setViewWidth (double width);
    double getViewStart() const noexcept { return viewStart; }
    double getViewWidth() const noexcept { return viewWidth; }

    /** Repaints when the tempo the grid follows has changed (another row, the
        row's tempo or its tempo switch); a cached waveform is kept otherwise. */
    void refreshGrid();

    /** The grid unit of the last grid drawn (0 bar, 1 beat, 2 quarter beat),
        -1 before any. */
    int getGridMode() const noexcept { return gridMode; }
    /** Called whenever a grid is drawn, with its unit. */
    std::function<void (int)> onGridDrawn;

    /** The finest of quarter beat (2), beat (1) and bar (0) whose lines lie at
        least 6 pixels apart when `visibleSeconds` fill `width` pixels; -1 when
        even bars are closer, or the tempo or view is unusable. */
    static int chooseGridMode (double bpm, double visibleSeconds, double width);

    void paint (juce::Graphics&) override;

private:
    void drawGrid (juce::Graphics& g, double visibleFrames);
    /** The tempo a grid would be drawn at now; 0 for none. */
    double currentGridTempo() const;

    Controller* controller;
    double viewStart = 0.0;
    double viewWidth = 1.0;
    std::shared_ptr<AudioData> audioData;
    WaveformPeaks peaks;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;
    int gridMode = -1;
    double drawnGridTempo = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformDisplay)
};
} // namespace vxm

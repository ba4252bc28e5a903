#pragma once

#include "engine/AudioData.h"
#include "model/NotePosition.h"
#include "qlw/layout/LayoutHelper.h"
#include "qlw/utility/SharedTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class VexmoreAudioProcessor;

namespace vxm
{
class Controller;

/** Where the playing notes are in the displayed sample: a line per note, in
    one colour for notes of the displayed row and another for other rows using
    the same sample, leaving a fading trail.

    It polls at 60 Hz only while notes of its sample play or its trail is
    still fading, and only while it and its parents are visible; otherwise a
    slow check that paints nothing watches for notes to start. Message thread only. */
class Playhead : public juce::Component,
                 public qlw::SharedTimer  // public: the window holds it still while hidden
{
public:
    static constexpr int frameRateHz = 60;
    static constexpr int idleCheckHz = 10;
    /** Ticks after the last note until the trail is gone (0.8^30 is below one 8-bit step). */
    static constexpr int fadeTicks = 30;

    explicit Playhead (Controller* controller);
    ~Playhead() override;

    void setAudioData (std::shared_ptr<AudioData> data);
    void setViewStart (double start);
    void setViewWidth (double width);
    void setRowId (int rowId) { boundRowId = rowId; }
    int getRowId() const noexcept { return boundRowId; }

    /** Where the notes come from; the Controller's snapshot unless replaced. */
    void setNoteSource (std::function<std::vector<NotePosition>()> source);

    /** Starts, speeds up, slows down or stops the poll to suit the state. */
    void updateTimer();
    /** One poll as the timer makes it. */
    void tick();

    bool isAnimating() const noexcept { return isTimerRunning() && getTimerInterval() == 1000 / frameRateHz; }
    bool isPolling() const noexcept { return isTimerRunning(); }
    const juce::Image& getTrail() const noexcept { return trail; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;

private:
    void timerCallback() override { tick(); }
    void clearTrail();
    bool isVisibleUpToTheTop() const;
    juce::int64 readyFrames() const;

    Controller* controller;
    double viewStart = 0.0;
    double viewWidth = 1.0;
    int boundRowId = -1;
    std::shared_ptr<AudioData> audioData;
    juce::Image trail;
    std::function<std::vector<NotePosition>()> notes;
    int ticksSinceLastNote = fadeTicks;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Playhead)
};
} // namespace vxm

/*
 * Polls for playing notes and draws their positions into an off-screen image that fades from tick
 * to tick. tick asks the note source, keeps the notes of the displayed sample, dims the old image
 * and adds one line per note in view; paint only copies the result. ticksSinceLastNote links
 * drawing and timing, since updateTimer picks the fast or the idle rate from it. Changing the
 * sample or the view wipes the trail, whose lines were drawn for the old one.
 */
#include "ui/sample/Playhead.h"

#include "model/Controller.h"

#include <algorithm>

namespace vxm
{
Playhead::Playhead (Controller* c) : controller (c)
{
    setInterceptsMouseClicks (false, false);
    // The default source uses the controller pointer at each poll, so the Controller must outlive
    // the polling.
    notes = [this] { return controller->getPlayingNotes(); };
}

Playhead::~Playhead()
{
    stopTimer();
}

void Playhead::setNoteSource (std::function<std::vector<NotePosition>()> source)
{
    notes = std::move (source);
}

void Playhead::setAudioData (std::shared_ptr<AudioData> data)
{
    audioData = std::move (data);
    clearTrail();
    updateTimer();
}

void Playhead::setViewStart (double start)
{
    if (start != viewStart)
        clearTrail();
    viewStart = juce::jlimit (0.0, 1.0, start);
}

void Playhead::setViewWidth (double width)
{
    if (width != viewWidth)
        clearTrail();
    viewWidth = juce::jlimit (0.0, 1.0, width);
}

juce::int64 Playhead::readyFrames() const
{
    // The loader thread writes the buffer until it sets ready.
    if (audioData == nullptr || ! audioData->ready.load (std::memory_order_acquire))
        return 0;
    return audioData->buffer.getNumSamples();
}

bool Playhead::isVisibleUpToTheTop() const
{
    for (auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return true;
}

void Playhead::updateTimer()
{
    if (audioData == nullptr || ! isVisibleUpToTheTop())
    {
        stopTimer();
        return;
    }

    const int hz = ticksSinceLastNote < fadeTicks ? frameRateHz : idleCheckHz;
    // Restarting a timer begins its interval again, so a running one is left alone unless the rate
    // changes: 16 ms when active, 100 ms when idle.
    if (! isTimerRunning() || getTimerInterval() != 1000 / hz)
        startTimer (1000 / hz);
}

void Playhead::clearTrail()
{
    if (trail.isValid())
        trail.clear (trail.getBounds());
    repaint();
}

void Playhead::tick()
{
    const auto frames = readyFrames();
    if (frames <= 0 || ! trail.isValid() || viewWidth <= 0.0)
    {
        updateTimer();
        return;
    }

    const auto sampleId = audioData->id;
    const auto playing = notes ? notes() : std::vector<NotePosition>();
    const bool ours = std::any_of (playing.begin(), playing.end(),
                                   [sampleId] (const NotePosition& n) { return n.sampleId == sampleId; });

    if (! ours && ticksSinceLastNote >= fadeTicks)
    {
        updateTimer(); // still: nothing to draw, no repaint
        return;
    }

    // One note of this sample resets the count, and the updateTimer call below then returns to the
    // fast rate.
    ticksSinceLastNote = ours ? 0 : ticksSinceLastNote + 1;

    if (ticksSinceLastNote >= fadeTicks)
    {
        trail.clear (trail.getBounds());
    }
    else
    {
        // Older lines fade by 0.8 per tick.
        const auto previous = trail.createCopy();
        trail.clear (trail.getBounds());
        juce::Graphics g (trail);
        g.setOpacity (0.8f);
        g.drawImageAt (previous, 0, 0);

        const auto own = layout->getColour ("ColourWaveformPlayhead");
        const auto other = layout->getColour ("ColourWaveformPlayheadOther");
        const double w = trail.getWidth();

        for (const auto& note : playing)
        {
            if (note.sampleId != sampleId)
                continue;

            const double f = note.position / (double) frames;
            if (! (f >= viewStart && f <= viewStart + viewWidth)) // also skips a position that is not a number
                continue;

            g.setColour (note.rowId == boundRowId ? own : other);
            // With a trail 800 wide showing 0.25 to 0.75, a note at 0.3 lands at 800 * 0.05 / 0.5
            // = 80.
            const auto x = (int) (w * (f - viewStart) / viewWidth);
            g.fillRect (x, 0, 1, trail.getHeight());
        }
    }

    repaint();
    updateTimer();
}

void Playhead::paint (juce::Graphics& g)
{
    if (trail.isValid())
        g.drawImageAt (trail, 0, 0);
}

void Playhead::resized()
{
    // A new size starts with an empty image; without an area the image is invalid, and tick and
    // paint skip it.
    trail = getWidth() > 0 && getHeight() > 0
                ? juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true)
                : juce::Image();
}

void Playhead::visibilityChanged()
{
    updateTimer();
}
} // namespace vxm

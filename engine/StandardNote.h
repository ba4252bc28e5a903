#pragma once

#include "engine/NoteBase.h"

namespace vxm
{
/** The voice for the play modes that do not stretch:
    0 forwards, 1 reverse, 2 loop, 3 ping-pong loop, 4 loop legato, 5 ping-pong
    loop legato (4 and 5 differ from 2 and 3 only in where note setup starts them).

    It reads the sample with linear interpolation at a pitch-dependent rate inside
    the play window that note setup gave it. With the loop flag the forward,
    reverse and loop modes repeat a short loop window with a crossfade, and the
    ping-pong modes turn at the loop window's ends. An output that overshoots full
    scale saturates its channel softly for the next 1000 samples.
*/
class StandardNote : public NoteBase
{
public:
    StandardNote() = default;

    /** Called once after note setup. */
    void start() noexcept;

    void render (float& left, float& right, double pitchOffset, double panOffset, double filterOffset,
                 double cutoffModulation, double resonanceModulation) noexcept override;

    void renderBlock (float* left, float* right, int numSamples, const ModulationRun& modulation) noexcept override;

    /** False once a one-shot mode has run past its window: the voice reads no
        more and its envelopes are releasing. */
    bool isPlaying() const noexcept { return playing; }

private:
    /** One output sample, every check made: what `render` does. */
    void renderSample (float& left, float& right, double pitchOffset, double panOffset, double filterOffset,
                       double cutoffModulation, double resonanceModulation) noexcept;

    /** Renders the samples from `first` on for which nothing but the reading,
        the levels and the filter moves (a running fade included): no window or
        loop end, no envelope stage change, a steady pitch. Returns how many it rendered, 0
        when the next sample needs `renderSample`. */
    int renderSteadyRun (float* left, float* right, int first, int numSamples, const ModulationRun& modulation) noexcept;

    /** Wraps, turns or stops the reading when the position has left the window. */
    void keepInWindow (int numFrames) noexcept;
    void stopReading() noexcept;

    bool playing = true;
};

} // namespace vxm

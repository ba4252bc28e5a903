#pragma once

#include "engine/NoteBase.h"

namespace vxm
{
/** The voice for the stretching play modes, which keep the pitch while the
    speed through the sample changes:
    6 forwards, 7 reverse, 8 loop, 9 ping-pong loop, 10 loop legato, 11 ping-pong
    loop legato (10 and 11 differ from 8 and 9 only in where note setup starts
    them).

    Grains: a grain reads the loop window (the loop length from the grain start)
    at the pitch rate, looping it whenever the reading passes its end. Every
    grain period (the time window length / flux source frames last at the
    sample's own rate, in output samples) the grain start jumps by speed ×
    window length / flux source frames, so it travels through the play window
    at `speed` times the sample's own pace, whatever the pitch and the host's
    rate. With a loop fade above 0 both the loop wraps and the grain jumps are
    crossfaded.

    Upward modes read upward from the grain start. The reverse mode reads
    downward: its grain start is the top of its loop window, begins at the start
    position and moves down through the window to the lower bound.
*/
class StretchNote : public NoteBase
{
public:
    StretchNote() = default;

    /** Called once after note setup, with `flux` already set. */
    void start() noexcept;

    void render (float& left, float& right, double pitchOffset, double panOffset, double filterOffset,
                 double cutoffModulation, double resonanceModulation) noexcept override;

    void renderBlock (float* left, float* right, int numSamples, const ModulationRun& modulation) noexcept override;

    /** False once a grain of a one-shot mode (6, 7) has left the window: the voice
        reads no more and its envelopes are releasing. */
    bool isPlaying() const noexcept { return playing; }

    /** Grains per window length, 2 to 200: the row's flux with its modulation,
        set by the caller before `start`. */
    double flux = 100.0;

private:
    /** Renders the samples from `first` on for which nothing but the reading and
        the level moves (a running fade included): no loop wrap or grain jump,
        no envelope stage change, no filter, a steady pitch. Returns how many it rendered, 0 when
        the next sample needs `render`. */
    int renderSteadyRun (float* left, float* right, int first, int numSamples, const ModulationRun& modulation) noexcept;

    /** Wraps the reading back into the grain's loop window once it has left it. */
    void loopGrain (int numFrames) noexcept;
    /** Moves the grain start on by one grain step and sends the reading there. */
    void jumpGrain() noexcept;
    void stopReading() noexcept;
    double grainStep() const noexcept;

    bool grainForward = true;       // ping-pong modes: the grain start is climbing
    bool playing = true;
    int windowLength = 0;           // frames
    int grainCounter = 0;           // output samples since the last grain jump
    int grainLength = 0;            // output samples per grain
    // The grain start before it is cut to a whole frame (`loopStart`), so that
    // steps below one frame still add up to the speed asked for.
    double grainPosition = 0.0;
};

} // namespace vxm

/*
 * Extrapolates the host's transport to the first sample of the part being rendered. beginBlock and
 * changeTransport copy a transport and note the sample it holds from; getPosition adds the time
 * from there to the part's start. These members are shared without a lock, so the calls belong on
 * one thread, with setPartStart called before a later part reads its position.
 */
#include "plugin/clap/ClapPlayHead.h"

#include <cmath>

namespace vxm::clap
{
void PlayHead::beginBlock (const clap_event_transport* transport) noexcept
{
    inBlock = true;
    hasTransport = transport != nullptr;
    // Without a transport the old copy stays in place, hidden by hasTransport.
    if (hasTransport)
        current = *transport;
    transportStart = 0;
    partStart = 0;
}

void PlayHead::changeTransport (const clap_event_transport& transport, uint32_t atSample) noexcept
{
    current = transport;
    hasTransport = true;
    // Elapsed time now counts from here, since the new state already includes the samples before
    // it.
    transportStart = atSample;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> PlayHead::getPosition() const
{
    if (! inBlock || ! hasTransport)
        return {};

    const auto flags = current.flags;
    const auto playing = (flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
    const auto hasTempo = (flags & CLAP_TRANSPORT_HAS_TEMPO) != 0;

    // The transport moves on inside the block only while the host plays.
    const auto elapsedSamples = playing && partStart > transportStart ? (double) (partStart - transportStart) : 0.0;
    const auto elapsedSeconds = sampleRate > 0.0 ? elapsedSamples / sampleRate : 0.0;

    PositionInfo info;
    info.setIsPlaying (playing);
    info.setIsRecording ((flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
    info.setIsLooping ((flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0);

    if (hasTempo)
        info.setBpm (current.tempo);

    // Both numbers must be positive, as the bar length below divides by one and is itself a
    // divisor.
    const auto hasSignature = (flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0 && current.tsig_num > 0 && current.tsig_denom > 0;
    if (hasSignature)
        info.setTimeSignature (TimeSignature { current.tsig_num, current.tsig_denom });

    if ((flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
    {
        // Without a tempo the beat position stays at the transport's own value.
        const auto elapsedBeats = hasTempo ? elapsedSeconds * current.tempo / 60.0 : 0.0;
        const auto ppq = (double) current.song_pos_beats / (double) CLAP_BEATTIME_FACTOR + elapsedBeats;
        auto barStart = (double) current.bar_start / (double) CLAP_BEATTIME_FACTOR;
        auto bar = (juce::int64) current.bar_number;

        // A part that starts past a bar line belongs to the next bar.
        if (hasSignature && elapsedBeats > 0.0)
        {
            // In quarter notes: 6/8 gives 3. In 4/4 with the bar at 0, ppq 4.5 passes one bar, so
            // the start moves to 4.
            const auto barLength = 4.0 * current.tsig_num / current.tsig_denom;
            const auto barsPassed = std::floor ((ppq - barStart) / barLength);
            if (barsPassed > 0.0)
            {
                barStart += barsPassed * barLength;
                bar += (juce::int64) barsPassed;
            }
        }

        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (barStart);
        info.setBarCount (bar);
    }

    if ((flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
    {
        const auto seconds = (double) current.song_pos_seconds / (double) CLAP_SECTIME_FACTOR + elapsedSeconds;
        info.setTimeInSeconds (seconds);
        info.setTimeInSamples ((juce::int64) std::llround (seconds * sampleRate));
    }

    return info;
}
} // namespace vxm::clap

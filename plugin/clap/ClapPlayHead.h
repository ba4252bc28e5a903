#pragma once

#include "plugin/clap/ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vxm::clap
{
/** The host's transport as the processor's play head. It answers only while a
    block renders, and gives no position when the host sent no transport (a
    free-running host), so the processor sees exactly what the host knows.

    A block may be rendered in parts (at parameter and transport events); each
    part reports the position at its own first sample. Audio thread only. */
class PlayHead final : public juce::AudioPlayHead
{
public:
    void prepare (double newSampleRate) noexcept { sampleRate = newSampleRate; }

    /** Starts a block with the transport at its sample 0, or none. */
    void beginBlock (const clap_event_transport* transport) noexcept;

    /** A transport event inside the block: from `atSample` on, this is the state. */
    void changeTransport (const clap_event_transport& transport, uint32_t atSample) noexcept;

    /** The part of the block about to render starts at `atSample`. */
    void setPartStart (uint32_t atSample) noexcept { partStart = atSample; }

    void endBlock() noexcept { inBlock = false; }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    double sampleRate = 44100.0;
    clap_event_transport current {};
    bool hasTransport = false;
    bool inBlock = false;
    uint32_t transportStart = 0;  // sample of the block at which `current` holds
    uint32_t partStart = 0;
};
} // namespace vxm::clap

#pragma once

#include "engine/EnvelopeBase.h"

namespace vxm::FixedLength
{
/** An envelope over a step of known length: attack, hold, decay and release are
    fractions of the total and the sustain fills the rest, so the envelope
    releases and finishes by itself after the total. */
class Envelope : public EnvelopeBase
{
public:
    bool advance() noexcept override;

    void setLengthParameters (int totalSamples, double attack, double hold, double decay, double sustainLevel,
                              double release) noexcept override;

    /** Not used by this kind. */
    void setTimeParameters (double, double, double, double, double, double) noexcept override {}
};

} // namespace vxm::FixedLength

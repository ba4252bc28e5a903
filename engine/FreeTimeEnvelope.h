#pragma once

#include "engine/EnvelopeBase.h"

namespace vxm::FreeTime
{
/** An envelope with its times in seconds that holds its sustain until it is
    released. */
class Envelope : public EnvelopeBase
{
public:
    bool advance() noexcept override;

    /** Not used by this kind. */
    void setLengthParameters (int, double, double, double, double, double) noexcept override {}

    void setTimeParameters (double sampleRate, double attack, double hold, double decay, double sustainLevel,
                            double release) noexcept override;
};

} // namespace vxm::FreeTime

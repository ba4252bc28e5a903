#pragma once

namespace vxm
{
/** One channel of sample data read at a fractional position, interpolated
    between the frames on either side of it, whichever way the voice reads: a
    voice reading down at a fractional increment (pitched, or a file at
    another rate than the host's) hears the sample where it is, not mirrored
    about the frame below. A position outside the data (or not a number) reads
    the nearest end frame, so a grain or loop that reaches past the data holds
    its last value instead of extrapolating. `numFrames` must be at least 1. */
inline float readInterpolated (const float* frames, int numFrames, double position) noexcept
{
    const auto lastFrame = (double) (numFrames - 1);
    const auto clamped = position >= 0.0 ? (position > lastFrame ? lastFrame : position) : 0.0;
    const auto i0 = (int) clamped;
    const auto i1 = i0 < numFrames - 1 ? i0 + 1 : i0;

    auto fraction = (float) (position - i0);
    fraction = fraction >= 0.0f ? (fraction > 1.0f ? 1.0f : fraction) : 0.0f;

    return frames[i0] * (1.0f - fraction) + frames[i1] * fraction;
}

} // namespace vxm

#include "qlw/lfo/LegacyLFO.h"

namespace qlw::Legacy
{
LFO::LookUpTables::LookUpTables()
{
    auto& sineTable = tables[0];
    auto& triangleTable = tables[1];
    auto& squareTable = tables[2];
    auto& rampTable = tables[3];

    // A running phase rather than i * step, so the table holds exactly the values
    // the instrument has always played.
    double sinePhase = 0.0;
    const double sineStep = juce::MathConstants<double>::twoPi / tableSize;

    double triangleValue = 0.0;
    double triangleStep = -1.0 / 8192.0;

    for (int i = 0; i < tableSize; ++i)
    {
        sineTable[(size_t) i] = std::sin (sinePhase);
        sinePhase += sineStep;

        triangleTable[(size_t) i] = triangleValue;
        triangleValue += triangleStep;

        if (triangleValue < -1.0 || triangleValue > 1.0)
        {
            triangleValue = juce::jlimit (-1.0, 1.0, triangleValue);
            triangleStep = -triangleStep;
        }

        squareTable[(size_t) i] = i < tableSize / 2 ? -1.0 : 1.0;
        rampTable[(size_t) i] = -1.0 + i / 16384.0;
    }
}

double LFO::LookUpTables::getValue (int position, int shape) const noexcept
{
    if (shape < sine || shape > ramp)
        return 0.0;

    // The LFO itself only ever passes 0 ... 32768; the full wrap keeps any other
    // caller inside the table.
    position %= tableSize;

    if (position < 0)
        position += tableSize;

    return tables[(size_t) (shape - 1)][(size_t) position];
}

//==============================================================================
LFO::LFO() = default;

void LFO::setSampleRate (double rate) noexcept
{
    sampleRate = rate;
    phase = 0.0;
}

void LFO::setFrequency (double hz) noexcept
{
    increment = hz / (sampleRate / tableSize);
}

void LFO::setSyncRate (double bpm, int division, bool dotted, bool triplet) noexcept
{
    // Sixteenth notes per second.
    auto rate = 1.0 / (60.0 / bpm) * 4.0;

    if (dotted)
        rate *= 0.6666666666666666;
    else if (triplet)
        rate *= 1.5;

    setFrequency (rate / division);
}

void LFO::setAmount (double percent) noexcept { depth = percent / 100.0; }
void LFO::setShape (int newShape) noexcept { shape = newShape; }
void LFO::setSlew (double samples) noexcept { slew = juce::jmax (samples, 1.0); }
void LFO::setUnipolar (bool shouldBeUnipolar) noexcept { unipolar = shouldBeUnipolar; }
void LFO::setOffset (double newOffset) noexcept { offset = newOffset; }

void LFO::resetPhase() noexcept
{
    phase = 0.0;

    if (shape == random)
        newRandomTarget();
}

void LFO::advance() noexcept
{
    phase += increment;

    // Exactly tableSize stays put; the table read wraps it to entry 0.
    if (phase > tableSize)
    {
        phase -= tableSize;

        if (shape == random)
            newRandomTarget();
    }

    if (shape != random)
    {
        const auto tableValue = tables->getValue ((int) phase, shape);

        if (tableValue != target)
        {
            target = tableValue;

            // The same quotient without the division's cost when there is no slew.
            slewStep = slew == 1.0 ? target - value : (target - value) / slew;
        }
    }

    if ((slewStep < 0.0 && target < value) || (slewStep > 0.0 && target > value))
        value += slewStep;

    value = juce::jlimit (-1.0, 1.0, value);
}

void LFO::advanceBy (int numSamples) noexcept
{
    // With a slew, or a value still on its way to the target, the value follows
    // the path the phase took: step through it.
    if (slew > 1.0 || value != target || numSamples <= 1)
    {
        for (int i = 0; i < numSamples; ++i)
            advance();

        return;
    }

    // Every cycle that ends on the way draws a random target, as advance() would.
    phase += increment * numSamples;

    while (phase > tableSize)
    {
        phase -= tableSize;

        if (shape == random)
            newRandomTarget();
    }

    // A slew of one sample reaches each new target in the sample it appears.
    if (shape != random)
        target = tables->getValue ((int) phase, shape);

    value = juce::jlimit (-1.0, 1.0, target);
    slewStep = 0.0;
}

double LFO::getValue() const noexcept
{
    auto v = value;

    if (unipolar)
    {
        // Smooth shapes are rectified; stepped and ramp shapes are lifted by one
        // where they are negative.
        if (shape == sine || shape == triangle)
            v = std::abs (value);
        else if (value < 0.0)
            v = value + 1.0;
    }

    return juce::jlimit (-1.0, 1.0, offset + v * depth);
}

void LFO::newRandomTarget() noexcept
{
    const auto r = 2.0 * randomGenerator.nextDouble() - 1.0;
    target = unipolar ? std::abs (r) : r;
    slewStep = (target - value) / slew;
}
} // namespace qlw::Legacy

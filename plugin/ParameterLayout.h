#pragma once

#include "engine/Parameters.h"

#include <optional>

// vxm::Parameters::createParameterLayout lives in ParameterLayout.cpp, beside the
// value texts of the plug-in's own parameters below. The texts are plain
// functions of the parameter's value, so they can be read without a processor.
namespace vxm::ParameterText
{
/** "+3.5dB", "0.0dB", "-60.0dB": master gain. */
juce::String decibels (float value);
juce::String onOff (bool value);
/** "+50.0%": -1 ... 1 shown as percent with one decimal. */
juce::String signedPercent (float value);
/** "+50%", "-0%": -1 ... 1 shown as a whole percent, cut rather than rounded. */
juce::String signedWholePercent (float value);
/** "5": the global filter's drive, a whole number. */
juce::String drive (float value);
/** "50%": a send level already in percent. */
juce::String sendPercent (float value);
/** "110.0%": a factor shown as percent with one decimal. */
juce::String percentOneDecimal (float value);
/** "66%": a factor shown as a whole percent, cut rather than rounded. */
juce::String wholePercent (float value);
/** "Small", "Medium" or "Large": the send reverb's size. */
juce::String sizeWords (float value);
/** "16.0kHz", "1000.0Hz". */
juce::String hertz (float value);
/** "12.5ms": seconds shown in milliseconds. */
juce::String milliseconds (float seconds);
/** The limiter's hold time, given in milliseconds. */
juce::String holdTime (float milliseconds);
/** The limiter's release time, given in milliseconds. */
juce::String releaseTime (float milliseconds);
/** The send delay's time: milliseconds, or when synced the note division that
    the same value selects ("5/8", "1 bar Triplet"). */
juce::String delayTime (float value, bool synced);

// Readings of the texts above, for the text-to-value functions of the parameters
// whose texts are not plain numbers. Each takes the text its parameter shows, and
// a bare number in the unit the text shows.

/** "+50.0%", "66%", "-0%" or a bare 50: a percent text as the fraction it shows (0.5). */
std::optional<float> fractionFromPercent (const juce::String& text);
/** "Small", "Medium", "Large" as 0, 0.5 and 1; a bare number is the size itself. */
std::optional<float> sizeFromWords (const juce::String& text);
/** "16.0kHz", "500.0Hz"; a bare number in hertz. */
std::optional<float> hertzFromText (const juce::String& text);
/** "12.5ms" or "0.0125s" in seconds; a bare number in milliseconds. */
std::optional<float> secondsFromText (const juce::String& text);
/** "150ms", "1.00s" in milliseconds; a bare number in milliseconds. */
std::optional<float> millisecondsFromText (const juce::String& text);
/** The send delay's time from either of its texts: "250.0ms", "1.00s", or a synced
    division ("1 bar Triplet") read as the middle of that division's values. */
std::optional<float> delayTimeFromText (const juce::String& text);
} // namespace vxm::ParameterText

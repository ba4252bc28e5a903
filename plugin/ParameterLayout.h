#pragma once

#include "engine/Parameters.h"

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
} // namespace vxm::ParameterText

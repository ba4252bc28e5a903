#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "qlw/laf/QLWLaF.h"
#include "qlw/utility/Fonts.h"

#include <functional>
#include <memory>
#include <optional>

// The maker library's shared definitions: parameter factories and their value
// texts, the cutoff scale, popup-menu options, text widths, the user data
// folders, a string hash and two small string tables; the colour and font
// constants come with the look-and-feel header.
namespace qlw
{

namespace Factories
{
// What a factory passes on to the parameter's juce::ParameterID.
struct ParamHints
{
    int versionHint = 0;
};

// A note-like cutoff value (normally 0 to 140) in hertz: e^(3 + 0.05 x), kept within 20 Hz to 22 kHz.
double cutoffToHz (double x);

// The value texts the factories attach to their parameters.
juce::String timeValueText (float seconds);
juce::String percentValueText (float value);
juce::String curveValueText (float value);
juce::String cutoffValueText (float value);
juce::String resonanceValueText (float value);

std::unique_ptr<juce::AudioParameterFloat> timeParamFactory (const juce::String& name, const juce::String& id,
                                                             float min, float max, float defaultValue, ParamHints hints);
std::unique_ptr<juce::AudioParameterFloat> percentParamFactory (const juce::String& name, const juce::String& id,
                                                                float defaultValue, ParamHints hints);
std::unique_ptr<juce::AudioParameterFloat> curveParamFactory (const juce::String& name, const juce::String& id,
                                                              ParamHints hints);
// The filter factories take the id first.
std::unique_ptr<juce::AudioParameterFloat> filterCutoffParamFactory (const juce::String& id, const juce::String& name,
                                                                     float min, float max, float defaultValue);
std::unique_ptr<juce::AudioParameterFloat> filterResonanceParamFactory (const juce::String& id, const juce::String& name);

//==============================================================================
// Reading value texts back. A host that shows a parameter's text and turns it back
// into a value (a typed entry, or a host's text-to-value call) must land on a value
// that shows the same text, so every parameter whose text is not a plain number gets
// a text-to-value function built from the readers below.

/** A number at the start of a typed text and the unit after it, in lower case with
    the spaces taken out: "-2.5 kHz" gives -2.5 and "khz". Nothing when the text does
    not start with a number. */
struct TypedNumber
{
    double number = 0.0;
    juce::String unit;
};
std::optional<TypedNumber> readNumber (const juce::String& text);

/** Seconds from "250ms", "0.25s" or "0.25 s"; a bare number counts as milliseconds. */
std::optional<double> readSeconds (const juce::String& text);
/** Hertz from "665Hz" or "2.3kHz"; a bare number counts as hertz. */
std::optional<double> readHertz (const juce::String& text);
/** The number of "50%", "+12.5 %" or a bare "50", in percent. */
std::optional<double> readPercent (const juce::String& text);
/** The index of `text` among `words`, ignoring case and spaces. */
std::optional<int> readWord (const juce::String& text, const juce::StringArray& words);

// The readings of the factories' value texts, in the parameter's own units.
std::optional<float> timeValueFromText (const juce::String& text);
std::optional<float> percentValueFromText (const juce::String& text);
/** "Linear", "Punchy: 30%", "Relaxed: 40%"; a bare number is the value itself. */
std::optional<float> curveValueFromText (const juce::String& text);
/** "665Hz", "2.3kHz" or a bare number of hertz, back on the cutoff scale. */
std::optional<float> cutoffValueFromText (const juce::String& text);
std::optional<float> resonanceValueFromText (const juce::String& text);

/** What a parameter makes of a typed text: the value it means, or nothing. */
using TextReading = std::function<std::optional<float> (const juce::String&)>;

/** The value a parameter takes for a typed text, given its reading of the text.
    Typing the text the parameter shows changes nothing. A reading on the edge of
    what its text covers is moved the few steps to a value that shows the text
    itself ("1000Hz" is shown just below 1 kHz, while 1 kHz reads "1.0kHz"). Text
    that cannot be read leaves the parameter's current value. */
float valueForTypedText (const juce::RangedAudioParameter& parameter, const juce::String& text,
                         std::optional<float> reading);

/** Parameters whose text-to-value function reads their value text with `reading`
    (which must be given) through valueForTypedText. */
std::unique_ptr<juce::AudioParameterFloat> makeReadableFloat (const juce::ParameterID& id, const juce::String& name,
                                                              const juce::NormalisableRange<float>& range,
                                                              float defaultValue,
                                                              const juce::AudioParameterFloatAttributes& attributes,
                                                              TextReading reading);
std::unique_ptr<juce::AudioParameterInt> makeReadableInt (const juce::ParameterID& id, const juce::String& name, int min,
                                                          int max, int defaultValue,
                                                          const juce::AudioParameterIntAttributes& attributes,
                                                          TextReading reading);
/** A switch that shows `offText` and `onText`, and reads them back (or a number). */
std::unique_ptr<juce::AudioParameterBool> makeReadableBool (const juce::ParameterID& id, const juce::String& name,
                                                            bool defaultValue, const juce::String& offText,
                                                            const juce::String& onText);
} // namespace Factories

namespace Utils
{
// Menus parented to the plug-in window, dismissed when the watched component goes away.
juce::PopupMenu::Options popupOptionsForArea (juce::Component& watched, juce::Component* parent, juce::Rectangle<int> area);
juce::PopupMenu::Options popupOptionsForComponent (juce::Component& target, juce::Component* parent);
juce::PopupMenu::Options popupOptionsWithParent (juce::Component& watched, juce::Component* parent);

// Width of the text set on one line in the font.
float getTextWidth (const juce::String& text, const juce::Font& font);
int getTextWidthInt (const juce::String& text, const juce::Font& font);

// "quorlane" in the user application-data folder, and its "vexmore" child. Neither is created here.
juce::File getMakerDataFolder();
juce::File getProductDataFolder();

// h = (h * 31) xor c over the characters, in 64-bit wrap-around arithmetic.
juce::int64 hashString (const juce::String& text);
} // namespace Utils

// -ing adjectives the random preset namer never turns into an -ed form.
inline const juce::SortedSet<juce::String> ingExceptions = []
{
    juce::SortedSet<juce::String> words;
    for (auto* word : { "dancing", "gleaming", "grieving", "outstanding", "wandering" })
        words.add (word);
    return words;
}();

// Tempo-synced rates, longest first.
inline const juce::StringArray syncRateNames { "64 bars", "32 bars", "24 bars", "16 bars", "12 bars", "8 bars", "6 bars",
                                               "4 bars",  "3 bars",  "2 bars",  "1.5 bars", "1 bar",  "3/4",    "1/2",
                                               "3/8",     "1/4",     "1/8",     "1/12",    "1/16",   "1/32",   "1/64" };

} // namespace qlw

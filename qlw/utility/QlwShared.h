#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "qlw/utility/Fonts.h"

#include <memory>

// The maker library's shared definitions: parameter factories and their value
// texts, the cutoff scale, popup-menu options, text widths, the user data
// folders, a string hash, colour and font constants and two small string tables.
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

namespace Colours
{
inline const juce::Colour light { 0xF0AAAAAA };
inline const juce::Colour dark { 0xFF222222 };
inline const juce::Colour mid { 0xFF444444 };
inline const juce::Colour okGreen { 0xFF0CCA23 };
inline const juce::Colour cancelRed { 0xFFDE1919 };
inline const juce::Colour ringTrack { 0xFF444444 };
inline const juce::Colour ringProgress { 0xFF1F95E8 };
} // namespace Colours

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

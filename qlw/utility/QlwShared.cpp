/*
 * Builds parameters that can both show a value as text and read typed text back, and holds helpers
 * for menus, text widths, data folders and hashing. Each float factory pairs a ValueText function
 * with its ValueFromText partner, and makeReadableFloat ties the reading to the parameter. Typed
 * text passes through readNumber, which splits number from unit, then a unit reader, then
 * valueForTypedText, which looks for a value that shows what was typed. Text that cannot be read
 * leaves the parameter where it is. The two partners must change together, or a shown text may no
 * longer read back.
 */
#include "qlw/utility/QlwShared.h"
#include "qlw/utility/OnOffParameter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace qlw
{

namespace
{
// Fixed notation, correctly rounded, sign kept even when the digits round to zero (-0.0).
juce::String withDecimals (double value, int decimals)
{
    // Room for any float with two decimals; snprintf cuts a longer text rather than overrun the
    // array.
    char text[64];
    std::snprintf (text, sizeof (text), "%.*f", decimals, value);
    return text;
}

// Nearest integer, ties to even, printed without a point.
juce::String whole (double value)
{
    // Going through an integer drops the sign of a zero, so -0.3 reads "0".
    return juce::String ((juce::int64) std::nearbyint (value));
}
} // namespace

namespace Factories
{
// Every 20 units of x multiply the frequency by e. The limits catch the ends: x = 0 gives about
// 20.1 Hz, while x = 140 would give about 22026 and is held at 22000.
double cutoffToHz (double x)
{
    return juce::jlimit (20.0, 22000.0, std::exp (3.0 + 0.05 * x));
}

// The products below are taken in single precision, as the parameter hands over its value,
// so 0.01 reads 10.0ms rather than landing just below the 10 ms step.
juce::String timeValueText (float seconds)
{
    // Decimals fall away as the time grows: 0.005 reads 5.00ms, 0.05 reads 50.0ms, 0.5 reads 500ms
    // and 2 reads 2.00s.
    if (seconds < 0.01f)
        return withDecimals (seconds * 1000.0f, 2) + "ms";
    if (seconds < 0.1f)
        return withDecimals (seconds * 1000.0f, 1) + "ms";
    if (seconds < 1.0f)
        return whole (seconds * 1000.0f) + "ms";
    return withDecimals (seconds, 2) + "s";
}

// Ties go to the even number: 0.125 reads 12% and 0.375 reads 38%.
juce::String percentValueText (float value)
{
    return whole (value * 100.0f) + "%";
}

// Both halves of the range are stretched to 0 to 100: 0.75 reads "Punchy: 50%" and 0.25 reads
// "Relaxed: 50%". The relaxed figure grows towards the middle, so 0 reads "Relaxed: 0%".
juce::String curveValueText (float value)
{
    if (juce::approximatelyEqual (value, 0.5f))
        return "Linear";
    if (value > 0.5f)
        return "Punchy: " + whole ((value - 0.5f) * 200.0f) + "%";
    return "Relaxed: " + whole (value * 200.0f) + "%";
}

juce::String cutoffValueText (float value)
{
    const auto hz = cutoffToHz (value);

    // The unit switches before rounding, so 999.5 Hz up to 1 kHz still reads 1000Hz.
    if (hz < 1000.0)
        return juce::String ((juce::int64) std::round (hz)) + "Hz";
    // For example x = 100 is about 2981 Hz and reads 3.0kHz.
    return withDecimals (hz / 1000.0, 1) + "kHz";
}

juce::String resonanceValueText (float value)
{
    // Rounded to one decimal first, then the decimal is cut: 0.9996 reads 100%, 0.999 reads 99%.
    return withDecimals (value * 100.0f, 1).dropLastCharacters (2) + "%";
}

namespace
{
std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id, int versionHint, const juce::String& name,
                                                      float min, float max, float interval, float defaultValue,
                                                      juce::String (*valueText) (float),
                                                      std::optional<float> (*valueFromText) (const juce::String&))
{
    // The label stays empty because the value text already carries its unit.
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withLabel ({})
                          .withCategory (juce::AudioProcessorParameter::genericParameter)
                          .withStringFromValueFunction ([valueText] (float value, int) { return valueText (value); });

    return makeReadableFloat (juce::ParameterID { id, versionHint }, name,
                              juce::NormalisableRange<float> (min, max, interval), defaultValue, attributes,
                              valueFromText);
}
} // namespace

std::unique_ptr<juce::AudioParameterFloat> timeParamFactory (const juce::String& name, const juce::String& id,
                                                             float min, float max, float defaultValue, ParamHints hints)
{
    // A step of 0.00001 s is 0.01 ms, the finest digit timeValueText shows.
    return makeFloat (id, hints.versionHint, name, min, max, 0.00001f, defaultValue, timeValueText, timeValueFromText);
}

std::unique_ptr<juce::AudioParameterFloat> percentParamFactory (const juce::String& name, const juce::String& id,
                                                                float defaultValue, ParamHints hints)
{
    // The step is a tenth of a percent, so about ten neighbouring values share one shown text;
    // valueForTypedText has to allow for that.
    return makeFloat (id, hints.versionHint, name, 0.0f, 1.0f, 0.001f, defaultValue, percentValueText,
                      percentValueFromText);
}

std::unique_ptr<juce::AudioParameterFloat> curveParamFactory (const juce::String& name, const juce::String& id,
                                                              ParamHints hints)
{
    return makeFloat (id, hints.versionHint, name, 0.0f, 1.0f, 0.001f, 0.5f, curveValueText, curveValueFromText);
}

// The id comes before the name here and in filterResonanceParamFactory, the reverse of the
// factories above. Both are strings, so the compiler does not catch a swap.
std::unique_ptr<juce::AudioParameterFloat> filterCutoffParamFactory (const juce::String& id, const juce::String& name,
                                                                     float min, float max, float defaultValue)
{
    return makeFloat (id, 1, name, min, max, 0.001f, defaultValue, cutoffValueText, cutoffValueFromText);
}

std::unique_ptr<juce::AudioParameterFloat> filterResonanceParamFactory (const juce::String& id, const juce::String& name)
{
    return makeFloat (id, 1, name, 0.0f, 1.0f, 0.001f, 0.0f, resonanceValueText, resonanceValueFromText);
}

//==============================================================================
namespace
{
// Case and spacing as typed do not matter: "1.0 kHz" is "1.0kHz".
juce::String squeezed (const juce::String& text)
{
    return text.toLowerCase().removeCharacters (" \t");
}
} // namespace

// Splits a text into a signed number and whatever follows it. "-2.5 kHz" takes the sign, scans
// "2.5", stops at the space and gives -2.5 with the unit "khz". Exponents are not read: "1e3"
// gives 1 with the unit "e3", which the unit readers below refuse.
std::optional<TypedNumber> readNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    auto sign = 1.0;
    auto start = 0;

    if (trimmed.startsWithChar ('-') || trimmed.startsWithChar ('+'))
    {
        sign = trimmed.startsWithChar ('-') ? -1.0 : 1.0;
        start = 1;
    }

    auto end = start;
    auto digits = 0;
    auto point = false;

    for (; end < trimmed.length(); ++end)
    {
        const auto c = trimmed[end];

        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.' && ! point)
            point = true;
        else
            break;
    }

    // Refuses an empty text, a lone sign or a lone point; ".5" and "5." both pass.
    if (digits == 0)
        return std::nullopt;

    // The sign stays on a zero: "-0%" is shown for small negative values.
    const auto magnitude = trimmed.substring (start, end).getDoubleValue();
    return TypedNumber { sign * magnitude, squeezed (trimmed.substring (end)) };
}

std::optional<double> readSeconds (const juce::String& text)
{
    if (const auto typed = readNumber (text))
    {
        // A bare number counts as milliseconds, even where the parameter shows seconds: "250"
        // gives 0.25 and "2" gives 0.002.
        if (typed->unit.isEmpty() || typed->unit == "ms")
            return typed->number / 1000.0;
        if (typed->unit == "s")
            return typed->number;
    }

    return std::nullopt;
}

std::optional<double> readHertz (const juce::String& text)
{
    if (const auto typed = readNumber (text))
    {
        // A bare number counts as hertz, so "1.5" is 1.5 Hz and "1.5kHz" is 1500.
        if (typed->unit.isEmpty() || typed->unit == "hz")
            return typed->number;
        if (typed->unit == "khz")
            return typed->number * 1000.0;
    }

    return std::nullopt;
}

// The result is still in percent and not limited to 0 to 100; callers scale it, and
// valueForTypedText applies the range.
std::optional<double> readPercent (const juce::String& text)
{
    if (const auto typed = readNumber (text))
        if (typed->unit.isEmpty() || typed->unit == "%")
            return typed->number;

    return std::nullopt;
}

// Gives the index of the matching word, the first one if two words are the same once squeezed.
std::optional<int> readWord (const juce::String& text, const juce::StringArray& words)
{
    const auto typed = squeezed (text);

    for (int i = 0; i < words.size(); ++i)
        if (typed == squeezed (words[i]))
            return i;

    return std::nullopt;
}

namespace
{
// Passes an empty reading on, and multiplies in double before narrowing to float.
template <typename Number>
std::optional<float> scaled (std::optional<Number> reading, double factor)
{
    if (! reading.has_value())
        return std::nullopt;

    return (float) (*reading * factor);
}
} // namespace

std::optional<float> timeValueFromText (const juce::String& text)
{
    return scaled (readSeconds (text), 1.0);
}

std::optional<float> percentValueFromText (const juce::String& text)
{
    return scaled (readPercent (text), 0.01);
}

std::optional<float> curveValueFromText (const juce::String& text)
{
    const auto typed = squeezed (text);

    if (typed == "linear")
        return 0.5f;

    // The percent runs from Linear out to either end: 0.5 + p / 200 punchy, p / 200 relaxed.
    for (const auto& [word, offset] : { std::pair<const char*, float> { "punchy", 0.5f }, { "relaxed", 0.0f } })
    {
        if (typed.startsWith (word))
        {
            // "Punchy: 50%" arrives as "punchy:50%"; cutting the word and the colon leaves "50%",
            // which gives 0.5 + 0.25 = 0.75. The word alone leaves nothing to read and is refused.
            const auto percent = readPercent (typed.substring ((int) std::strlen (word)).trimCharactersAtStart (":"));

            if (! percent.has_value())
                return std::nullopt;

            return offset + (float) (*percent / 200.0);
        }
    }

    // A bare number is taken as the parameter's own value, so "0.75" means 0.75, while "75%"
    // without a word is refused.
    if (const auto number = readNumber (text); number.has_value() && number->unit.isEmpty())
        return (float) number->number;

    return std::nullopt;
}

std::optional<float> cutoffValueFromText (const juce::String& text)
{
    const auto hz = readHertz (text);

    // The logarithm below needs a frequency above zero.
    if (! hz.has_value() || *hz <= 0.0)
        return std::nullopt;

    // The cutoff scale turned around: x = (ln hz - 3) / 0.05.
    return (float) ((std::log (*hz) - 3.0) / 0.05);
}

std::optional<float> resonanceValueFromText (const juce::String& text)
{
    return scaled (readPercent (text), 0.01);
}

//==============================================================================
float valueForTypedText (const juce::RangedAudioParameter& parameter, const juce::String& text,
                         std::optional<float> reading)
{
    const auto current = parameter.convertFrom0to1 (parameter.getValue());

    // An unreadable text gives the present value back, so the parameter does not move.
    if (! reading.has_value() || ! std::isfinite (*reading))
        return current;

    const auto wanted = squeezed (text);
    // Compares by the text the parameter would really show, after its own rounding to a step. The
    // large length keeps that text from being shortened.
    const auto shows = [&] (float value)
    { return squeezed (parameter.getText (parameter.convertTo0to1 (value), 1024)) == wanted; };

    // Confirming an unchanged text must not move the value: a percent parameter at 0.503 shows
    // 50%, and typing "50%" leaves it at 0.503 instead of 0.5.
    if (shows (current))
        return current;

    const auto& range = parameter.getNormalisableRange();
    // A number beyond the range becomes the nearest end.
    const auto value = juce::jlimit (range.start, range.end, *reading);

    if (shows (value))
        return value;

    // Texts are rounded or cut, so the number shown can lie just outside the values
    // that show it: look a few steps either side for one that does.
    const auto step = range.interval > 0.0f ? range.interval : (range.end - range.start) * 1.0e-5f;

    // Nearest steps are tried first, the lower one before the upper. With a cutoff range starting
    // at 0, "1.0kHz" reads as about 78.1551, which snaps to 78.155 and shows 1000Hz; one step up,
    // 78.156 shows 1.0kHz and is chosen.
    for (int k = 1; k <= 64; ++k)
        for (const auto candidate : { value - (float) k * step, value + (float) k * step })
            if (candidate >= range.start && candidate <= range.end && shows (candidate))
                return candidate;

    // A form the parameter never shows itself, such as "0.25s" for "250.0ms".
    return value;
}

namespace
{
/** What a readable parameter keeps of its reading, so a host can ask whether a
    text reads as anything before it takes the value. */
class TypedTextReader
{
public:
    explicit TypedTextReader (TextReading readingToUse) : reading (std::move (readingToUse)) {}
    virtual ~TypedTextReader() = default;

    // Applies the same test for a usable reading as valueForTypedText, so a text accepted here is
    // one that function acts on.
    bool reads (const juce::String& text) const
    {
        const auto value = reading (text);
        return value.has_value() && std::isfinite (*value);
    }

private:
    const TextReading reading;
};

// Adds the reader as a second base, so that code holding only a juce::AudioProcessorParameter can
// find it with a dynamic_cast.
template <typename Parameter>
class ReadableParameter final : public Parameter,
                                public TypedTextReader
{
public:
    template <typename... Arguments>
    explicit ReadableParameter (const TextReading& readingToUse, Arguments&&... arguments)
        : Parameter (std::forward<Arguments> (arguments)...), TypedTextReader (readingToUse)
    {
    }
};
} // namespace

// An empty result means the parameter carries no reader, which is not the same as false. The
// switches from makeReadableBool fall in this case.
std::optional<bool> readsTypedText (const juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    if (auto* reader = dynamic_cast<const TypedTextReader*> (&parameter))
        return reader->reads (text);

    return std::nullopt;
}

std::unique_ptr<juce::AudioParameterFloat> makeReadableFloat (const juce::ParameterID& id, const juce::String& name,
                                                              const juce::NormalisableRange<float>& range,
                                                              float defaultValue,
                                                              const juce::AudioParameterFloatAttributes& attributes,
                                                              TextReading reading)
{
    // The reading needs the parameter it belongs to, which exists only once it is made.
    auto self = std::make_shared<const juce::RangedAudioParameter*> (nullptr);

    // The reading is stored twice, in the TypedTextReader base for questions and in the lambda for
    // conversion. The lambda holds a pointer that stays null until the assignment below, so no
    // text may be converted before then. That pointer does not own the parameter, which itself
    // owns the lambda.
    auto parameter = std::make_unique<ReadableParameter<juce::AudioParameterFloat>> (
        reading, id, name, range, defaultValue,
        attributes.withValueFromStringFunction ([self, reading] (const juce::String& text)
                                                { return valueForTypedText (**self, text, reading (text)); }));

    *self = parameter.get();
    return parameter;
}

std::unique_ptr<juce::AudioParameterInt> makeReadableInt (const juce::ParameterID& id, const juce::String& name, int min,
                                                          int max, int defaultValue,
                                                          const juce::AudioParameterIntAttributes& attributes,
                                                          TextReading reading)
{
    auto self = std::make_shared<const juce::RangedAudioParameter*> (nullptr);

    // Works as makeReadableFloat does, with the chosen value rounded to the nearest integer,
    // halves away from zero: 2.6 becomes 3.
    auto parameter = std::make_unique<ReadableParameter<juce::AudioParameterInt>> (
        reading, id, name, min, max, defaultValue,
        attributes.withValueFromStringFunction (
            [self, reading] (const juce::String& text)
            { return (int) std::lround (valueForTypedText (**self, text, reading (text))); }));

    *self = parameter.get();
    return parameter;
}

// Makes an OnOffParameter with its own order of reading: the two words first, then a bare number,
// then the present state.
std::unique_ptr<juce::AudioParameterBool> makeReadableBool (const juce::ParameterID& id, const juce::String& name,
                                                            bool defaultValue, const juce::String& offText,
                                                            const juce::String& onText)
{
    auto self = std::make_shared<const juce::RangedAudioParameter*> (nullptr);

    auto attributes = juce::AudioParameterBoolAttributes()
                          .withStringFromValueFunction ([offText, onText] (bool value, int)
                                                        { return value ? onText : offText; })
                          .withValueFromStringFunction (
                              [self, words = juce::StringArray { offText, onText }] (const juce::String& text)
                              {
                                  // The words are listed off then on, so index 1 means on.
                                  if (const auto word = readWord (text, words))
                                      return *word == 1;

                                  // Any number but zero switches on, so a typed "0.3" is on
                                  // although setting the parameter to 0.3 would play as off.
                                  if (const auto number = readNumber (text); number.has_value() && number->unit.isEmpty())
                                      return number->number != 0.0;

                                  // Anything else keeps the switch as it is.
                                  return (*self)->getValue() >= 0.5f;
                              });

    auto parameter = std::make_unique<OnOffParameter> (id, name, defaultValue, attributes);
    *self = parameter.get();
    return parameter;
}
} // namespace Factories

namespace Utils
{
// `area` is in screen coordinates. With a null parent the menu opens in a window of its own.
juce::PopupMenu::Options popupOptionsForArea (juce::Component& watched, juce::Component* parent, juce::Rectangle<int> area)
{
    return juce::PopupMenu::Options().withDeletionCheck (watched).withTargetScreenArea (area).withParentComponent (parent);
}

// The target also serves as the component watched for deletion while the menu is open.
juce::PopupMenu::Options popupOptionsForComponent (juce::Component& target, juce::Component* parent)
{
    return juce::PopupMenu::Options().withDeletionCheck (target).withTargetComponent (&target).withParentComponent (parent);
}

// No target is set, so the menu opens at the mouse position.
juce::PopupMenu::Options popupOptionsWithParent (juce::Component& watched, juce::Component* parent)
{
    return juce::PopupMenu::Options().withDeletionCheck (watched).withParentComponent (parent);
}

float getTextWidth (const juce::String& text, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // From glyph 0, -1 takes in all the glyphs, and true counts white space, so trailing spaces
    // add to the width.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

int getTextWidthInt (const juce::String& text, const juce::Font& font)
{
    // Rounded up so that the text fits the result: 41.2 gives 42.
    return (int) std::ceil (getTextWidth (text, font));
}

// Only works out a path; neither this nor getProductDataFolder creates a folder.
juce::File getMakerDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("quorlane");
}

juce::File getProductDataFolder()
{
    return getMakerDataFolder().getChildFile ("vexmore");
}

// Multiplies by 31 and mixes in the next code point, so order counts: "ab" gives 97, then 3007 ^
// 98 = 3037, while "ba" gives 3007. An empty text gives 0. The sum is unsigned because long texts
// overflow, which wraps there but is undefined for signed numbers.
juce::int64 hashString (const juce::String& text)
{
    juce::uint64 hash = 0;

    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        // Passing through a 32-bit signed type gives the same number whatever the platform's wide
        // character type is.
        const auto codePoint = (juce::int64) (juce::int32) t.getAndAdvance();
        hash = (hash * 31u) ^ (juce::uint64) codePoint;
    }

    return (juce::int64) hash;
}
} // namespace Utils

} // namespace qlw

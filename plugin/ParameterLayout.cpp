/*
 * Builds the plug-in's whole parameter list and the text functions that show its values and read
 * typed ones. Small helpers bind a range, a default and a text function into a JUCE parameter;
 * each parameter then goes into one list that owns it, while a plain pointer to it comes back, for
 * most of them to be kept in a member. The list finally passes into the layout that JUCE takes
 * over. Showing and reading are separate functions that must agree on scale: a change to one
 * side's factor or unit needs the same change on the other, or a value typed as shown lands
 * elsewhere.
 */
#include "plugin/ParameterLayout.h"

#include "qlw/lfo/SyncDivisionText.h"
#include "qlw/utility/OnOffParameter.h"
#include "qlw/utility/QlwShared.h"
#include "qlw/utility/SignedText.h"

namespace vxm
{
namespace ParameterText
{
    namespace
    {
        // Callers pass 1 or 2 here: JUCE takes a count of 0 to mean no fixed number of places, not
        // a whole number.
        juce::String withDecimals (float value, int decimals)
        {
            return juce::String (value, decimals);
        }

        // One decimal, then the point and the decimal cut off: truncates toward
        // zero after rounding to one decimal, and keeps the sign of -0.4 ("-0").
        juce::String cutToWhole (float value)
        {
            // Two characters go, the point and one digit, so the count of decimals must stay 1.
            // 12.94 becomes "12.9" and then "12", while 12.96 becomes "13.0" and then "13".
            return withDecimals (value, 1).dropLastCharacters (2);
        }

        // Only the plus has to be added, as a negative number brings its own minus. The sign
        // follows the value before rounding, so a tiny positive one can still read "+0.0%".
        juce::String plusWhenPositive (float value)
        {
            return value > 0.0f ? "+" : "";
        }
    } // namespace

    juce::String decibels (float value)
    {
        return qlw::signedWithDecimals (value, 1, false) + "dB";
    }

    juce::String onOff (bool value)
    {
        return value ? "On" : "Off";
    }

    // Takes a fraction: 0.25 reads "+25.0%", -0.5 reads "-50.0%" and 0 has no sign.
    juce::String signedPercent (float value)
    {
        return plusWhenPositive (value) + withDecimals (value * 100.0f, 1) + "%";
    }

    // The fraction of a percent is lost: 0.126 is 12.6 percent and reads "+12%", which typed back
    // gives 0.12.
    juce::String signedWholePercent (float value)
    {
        return plusWhenPositive (value) + cutToWhole (value * 100.0f) + "%";
    }

    // Cuts the decimal although the parameter moves in steps of 0.1, so 5.0 and 5.7 both read "5".
    juce::String drive (float value)
    {
        return cutToWhole (value);
    }

    // The sends run from 0 to 100 already, so nothing is multiplied here, unlike in the other
    // percent texts, which take fractions.
    juce::String sendPercent (float value)
    {
        return cutToWhole (value) + "%";
    }

    juce::String percentOneDecimal (float value)
    {
        return withDecimals (value * 100.0f, 1) + "%";
    }

    juce::String wholePercent (float value)
    {
        return cutToWhole (value * 100.0f) + "%";
    }

    juce::String sizeWords (float value)
    {
        // Compared in double precision: a stored 0.3f is just above 0.3.
        const auto v = (double) value;

        // Each limit belongs to the word above it: 0.3f reads "Medium", and 0.6f, also stored just
        // above 0.6, reads "Large".
        if (v < 0.3)
            return "Small";

        if (v < 0.6)
            return "Medium";

        return "Large";
    }

    juce::String hertz (float value)
    {
        // Exactly 1000 stays in hertz, as "1000.0Hz"; above it the unit changes, so 16000 reads
        // "16.0kHz".
        if (value > 1000.0f)
            return withDecimals (value / 1000.0f, 1) + "kHz";

        return withDecimals (value, 1) + "Hz";
    }

    // Takes seconds, unlike the hold and release texts below, which take milliseconds: 0.025 reads
    // "25.0ms".
    juce::String milliseconds (float seconds)
    {
        return withDecimals (seconds * 1000.0f, 1) + "ms";
    }

    // Precision drops as the time grows: 30 reads "30.0ms", 150 reads "150ms" and 750 reads
    // "0.75s". The branch is picked before rounding, so 99.96 still takes the first one and reads
    // "100.0ms".
    juce::String holdTime (float ms)
    {
        if (ms < 100.0f)
            return withDecimals (ms, 1) + "ms";

        if (ms < 500.0f)
            return cutToWhole (ms) + "ms";

        return withDecimals (ms / 1000.0f, 2) + "s";
    }

    // Differs from the hold time in where the decimal goes, at 10 instead of 100, and in having
    // one decimal for seconds: 30 reads "30ms" and 800 reads "0.8s".
    juce::String releaseTime (float ms)
    {
        if (ms < 10.0f)
            return withDecimals (ms, 1) + "ms";

        if (ms < 500.0f)
            return cutToWhole (ms) + "ms";

        return withDecimals (ms / 1000.0f, 1) + "s";
    }

    // One stored number has two meanings, and the flag picks which: a place among the divisions,
    // or milliseconds. Without sync 350 reads "350.0ms" and 1000 reads "1.00s".
    juce::String delayTime (float value, bool synced)
    {
        if (synced)
        {
            // The 1 ... 10000 range spread over the 96 sync divisions, as the
            // delay itself reads it.
            const auto position = (value - 1.0f) / 9999.0f * 31.75f;
            // The product runs from 0 at a value of 1 to 95.25 at 10000, so it stays below 96; a
            // value of 1000 gives about 9.52. The reading function below undoes this same sum
            // through syncScale, so the two must change together.
            return qlw::Legacy::syncDivisionText (3.0f * position);
        }

        if (value < 1000.0f)
            return withDecimals (value, 1) + "ms";

        return withDecimals (value / 1000.0f, 2) + "s";
    }

    //==============================================================================
    namespace
    {
        // Lets the readers below chain a parse and a change of unit without testing for failure
        // themselves: an empty reading stays empty. The product is worked out with a double factor
        // and narrowed to float last.
        template <typename Number>
        std::optional<float> scaled (std::optional<Number> reading, double factor)
        {
            if (! reading.has_value())
                return std::nullopt;

            return (float) (*reading * factor);
        }

        // The synced delay spreads the 96 divisions over 1 ... 10000, as its text reads them.
        constexpr float syncScale = 3.0f * 31.75f;
    } // namespace

    // A reading of 25 becomes 0.25. Nothing is clamped here, so a reading of 150 comes out as 1.5
    // whatever range the parameter has.
    std::optional<float> fractionFromPercent (const juce::String& text)
    {
        return scaled (qlw::Factories::readPercent (text), 0.01);
    }

    std::optional<float> sizeFromWords (const juce::String& text)
    {
        // The word's place in this list is the result, so the order matters: 0, 1 and 2 become 0,
        // 0.5 and 1, each of which sizeWords shows as the same word again.
        if (const auto word = qlw::Factories::readWord (text, { "Small", "Medium", "Large" }))
            return 0.5f * (float) *word;

        // A bare number is taken as the stored value itself, so 0.4 means 0.4 and not 0.4 percent;
        // a number with a unit is refused.
        if (const auto number = qlw::Factories::readNumber (text); number.has_value() && number->unit.isEmpty())
            return (float) number->number;

        return std::nullopt;
    }

    std::optional<float> hertzFromText (const juce::String& text)
    {
        return scaled (qlw::Factories::readHertz (text), 1.0);
    }

    // For parameters stored in seconds, so the factor is 1; those stored in milliseconds need the
    // next function, which turns a reading of 0.03 into 30.
    std::optional<float> secondsFromText (const juce::String& text)
    {
        return scaled (qlw::Factories::readSeconds (text), 1.0);
    }

    std::optional<float> millisecondsFromText (const juce::String& text)
    {
        return scaled (qlw::Factories::readSeconds (text), 1000.0);
    }

    std::optional<float> delayTimeFromText (const juce::String& text)
    {
        // Divisions are tried first whether or not sync is on, since only the text is known here.
        // Position 24 gives 1 + 24 / 95.25 * 9999, about 2520.4, which delayTime turns back into
        // 24. Text that is no division falls through to a plain time.
        if (const auto position = qlw::Legacy::syncPositionFromText (text))
            return 1.0f + *position / syncScale * 9999.0f;

        return millisecondsFromText (text);
    }
} // namespace ParameterText

//==============================================================================
namespace
{
    using TextOfFloat = juce::String (*) (float);
    using FloatOfText = std::optional<float> (*) (const juce::String&);

    // `reading` is given where the text is not a plain number that reads back as is.
    std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id,
                                                          const char* name,
                                                          float min,
                                                          float max,
                                                          float interval,
                                                          float defaultValue,
                                                          int versionHint,
                                                          TextOfFloat text,
                                                          FloatOfText reading = nullptr)
    {
        // JUCE orders Audio Unit parameters by version hint first, so changing the hint of an
        // existing parameter can move others in such hosts.
        const juce::ParameterID parameterId { id, versionHint };
        // An interval of 0 means no steps in JUCE: the value moves freely between min and max.
        const juce::NormalisableRange<float> range (min, max, interval);
        const auto attributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction (
            [text] (float value, int) { return text (value); });

        // Without a reading function JUCE's own parse applies, which takes the leading number and
        // ignores what follows, so "50%" gives 50. That suits only texts showing the stored number
        // unscaled.
        if (reading != nullptr)
            return qlw::Factories::makeReadableFloat (parameterId, name, range, defaultValue, attributes, reading);

        return std::make_unique<juce::AudioParameterFloat> (parameterId, name, range, defaultValue, attributes);
    }

    std::unique_ptr<juce::AudioParameterBool> makeBool (const char* id,
                                                        const char* name,
                                                        bool defaultValue,
                                                        int versionHint)
    {
        return std::make_unique<qlw::OnOffParameter> (
            juce::ParameterID { id, versionHint },
            name,
            defaultValue,
            juce::AudioParameterBoolAttributes().withStringFromValueFunction (
                [] (bool value, int) { return ParameterText::onOff (value); }));
    }

    // The value is an index, which hosts see spread evenly over 0 to 1: three choices sit at 0,
    // 0.5 and 1. Adding or reordering choices therefore changes what stored automation selects.
    std::unique_ptr<juce::AudioParameterChoice> makeChoice (const char* id,
                                                            const char* name,
                                                            const juce::StringArray& choices,
                                                            int defaultIndex,
                                                            int versionHint)
    {
        return std::make_unique<juce::AudioParameterChoice> (
            juce::ParameterID { id, versionHint }, name, choices, defaultIndex);
    }

    // Keeps the raw pointer for the engine and queues the owner for the layout.
    template <typename ParameterType>
    ParameterType* add (std::vector<std::unique_ptr<juce::RangedAudioParameter>>& list,
                        std::unique_ptr<ParameterType> parameter)
    {
        // Taken before the move, which empties the unique_ptr. It stays valid when the vector
        // grows, because only the owners move and not the parameters, but it must not outlive the
        // parameter's owner.
        auto* raw = parameter.get();
        list.push_back (std::move (parameter));
        return raw;
    }
} // namespace

// Every call makes a fresh set of parameters and points the members at it, so after a second call
// they no longer refer to the first set. The order of the add calls is the order of the parameters
// in the layout.
juce::AudioProcessorValueTreeState::ParameterLayout Parameters::createParameterLayout()
{
    using namespace ParameterText;

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> list;
    // Only saves the vector from growing on the way; the assertion at the end is what checks the
    // count.
    list.reserve (76);

    gain = add (list, makeFloat ("gain", "Master Gain", -60.0f, 12.0f, 0.1f, 0.0f, 1, decibels));
    autoAdvance = add (list, makeBool ("auto_vexmore", "Auto-Vexmore", true, 1));
    timing = add (list, makeChoice ("timing", "Timing", { "Straight", "Triplet", "Dotted" }, 0, 1));
    filterOffset = add (list, makeFloat ("filter_offset", "Filter Offset", -1.0f, 1.0f, 0.0f, 0.0f, 1,
                                         signedPercent, fractionFromPercent));
    filterRange = add (list, makeChoice ("filter_range", "Filter Offset Range", { "Narrow", "Medium", "Wide" }, 1, 1));

    macro1 = add (list, makeFloat ("macro_1", "Macro 1", -1.0f, 1.0f, 0.0f, 0.0f, 1,
                                    signedWholePercent, fractionFromPercent));
    macro2 = add (list, makeFloat ("macro_2", "Macro 2", -1.0f, 1.0f, 0.0f, 0.0f, 1,
                                    signedWholePercent, fractionFromPercent));
    macro3 = add (list, makeFloat ("macro_3", "Macro 3", -1.0f, 1.0f, 0.0f, 0.0f, 1,
                                    signedWholePercent, fractionFromPercent));
    macro4 = add (list, makeFloat ("macro_4", "Macro 4", -1.0f, 1.0f, 0.0f, 0.0f, 1,
                                    signedWholePercent, fractionFromPercent));

    filterType = add (list, makeChoice ("filter_type", "Global Filter Type",
                                        { "Off", "12dB Low Pass", "12dB Band Pass", "12dB High Pass",
                                          "24dB Low Pass", "24dB Band Pass", "24dB High Pass" },
                                        0, 1));
    filterCutoff = add (list, qlw::Factories::filterCutoffParamFactory ("filter_cutoff", "Global Filter Cutoff",
                                                                        0.0f, 140.0f, 70.0f));
    filterResonance = add (list, qlw::Factories::filterResonanceParamFactory ("filter_res", "Global Filter Resonance"));
    filterDrive = add (list, makeFloat ("filter_drive", "Global Filter Drive", 0.0f, 11.0f, 0.1f, 0.0f, 1, drive));
    filterEnvSource = add (list, makeChoice ("filter_env_source", "Global Filter Envelope Source",
                                             { "None", "Amplitude", "Pitch", "Filter" }, 0, 1));
    filterEnvAmount = add (list, makeFloat ("filter_env_amount", "Global Filter Envelope Amount",
                                            -1.0f, 1.0f, 0.001f, 0.0f, 1, signedPercent, fractionFromPercent));

    arpMode = add (list, makeChoice ("arp_mode", "Arpeggiator Mode",
                                     { "Off", "Up", "Down", "Up/Down", "Up/Down2", "Random" }, 0, 1));
    arpOctaves = add (list, std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "arp_oct", 1 },
                                                                       "Arpeggiator Octave Range", 0, 3, 0));

    // Eight parameters for each of five LFOs make 40 of the 76. The pointers that add returns are
    // dropped here, unlike those of the other parameters.
    for (auto* lfo : { &lfo1, &lfo2, &lfo3, &lfo4, &lfo5 })
    {
        add (list, lfo->createResetParameter (1));
        add (list, lfo->createAmountParameter (1));
        add (list, lfo->createSpeedParameter (1));
        add (list, lfo->createSyncParameter (1));
        add (list, lfo->createShapeParameter (1));
        add (list, lfo->createSlewParameter (1));
        add (list, lfo->createUniPolarParameter (1));
        add (list, lfo->createOffsetParameter (1));
    }

    delaySend = add (list, makeFloat ("delay_send", "Delay Send", 0.0f, 100.0f, 0.0f, 0.0f, 1, sendPercent));
    reverbSend = add (list, makeFloat ("reverb_send", "Reverb Send", 0.0f, 100.0f, 0.0f, 0.0f, 1, sendPercent));
    plateSend = add (list, makeFloat ("plate_send", "Plate Send", 0.0f, 100.0f, 0.0f, 0.0f, 3, sendPercent));

    // The delay time reads differently while synced, so its text looks at
    // "delay_sync" each time; both parameters live and die in the same layout.
    auto syncParameter = makeBool ("delay_sync", "Delay Tempo Sync", false, 1);
    // The text function needs this pointer because syncParameter itself is empty once it has moved
    // into the list below. A plain pointer also keeps the lambda copyable, as std::function
    // requires.
    auto* sync = syncParameter.get();

    // Built without makeFloat, whose text argument is a plain function pointer and cannot take a
    // lambda that captures something.
    delayTime = add (list, qlw::Factories::makeReadableFloat (
                               juce::ParameterID { "delay_time", 1 },
                               "Delay Time",
                               juce::NormalisableRange<float> (1.0f, 10000.0f, 0.1f),
                               1000.0f,
                               juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                                   [sync] (float value, int) { return ParameterText::delayTime (value, sync->get()); }),
                               delayTimeFromText));
    // The range goes past 1, so the top reads "110.0%", and a typed 110 percent gives 1.1.
    delayFeedback = add (list, makeFloat ("delay_feedback", "Delay Feedback", 0.0f, 1.1f, 0.0f, 0.5f, 1,
                                          percentOneDecimal, fractionFromPercent));
    delaySync = add (list, std::move (syncParameter));
    delayPingPong = add (list, makeBool ("delay_pingpong", "Delay Ping Pong", false, 1));

    reverbSize = add (list, makeFloat ("reverb_size", "Reverb Size", 0.0f, 1.0f, 0.0f, 0.5f, 1,
                                       sizeWords, sizeFromWords));
    reverbDamping = add (list, makeFloat ("reverb_damping", "Reverb Damping", 0.0f, 1.0f, 0.0f, 0.0f, 1,
                                          percentOneDecimal, fractionFromPercent));
    // The default shows as "66%", since 66.6 is cut and not rounded up; typing that text back
    // gives 0.66.
    reverbWidth = add (list, makeFloat ("reverb_width", "Reverb Width", 0.0f, 1.0f, 0.0f, 0.666f, 1,
                                        wholePercent, fractionFromPercent));
    reverbFreeze = add (list, makeBool ("reverb_freeze", "Reverb Freeze", false, 1));

    plateSize = add (list, makeFloat ("plate_size", "Plate Size", 0.0f, 2.0f, 0.01f, 1.0f, 3,
                                      percentOneDecimal, fractionFromPercent));
    plateDecay = add (list, makeFloat ("plate_decay", "Plate Decay", 0.0f, 1.0f, 0.01f, 0.5f, 3,
                                       percentOneDecimal, fractionFromPercent));
    plateDamping = add (list, makeFloat ("plate_damping", "Plate Damping", 20.0f, 20000.0f, 0.0f, 16000.0f, 3,
                                         hertz, hertzFromText));
    plateLowpass = add (list, makeFloat ("plate_lowpass", "Plate Lowpass", 20.0f, 20000.0f, 0.0f, 16000.0f, 3,
                                         hertz, hertzFromText));
    // Stored in seconds but shown in milliseconds: the step of 0.001 is 1 ms and the top of 0.1
    // reads "100.0ms". The limiter's times below are stored in milliseconds, hence their different
    // reader.
    platePredelay = add (list, makeFloat ("plate_predelay", "Plate Pre-delay", 0.0f, 0.1f, 0.001f, 0.0f, 3,
                                          milliseconds, secondsFromText));

    safetyLimit = add (list, makeBool ("safety_limit", "Safety Limiter", true, 2));
    safetyLimitHold = add (list, makeFloat ("safety_limit_hold", "Limiter Hold Time", 0.1f, 1000.0f, 0.0f, 30.0f, 2,
                                            holdTime, millisecondsFromText));
    safetyLimitRelease = add (list, makeFloat ("safety_limit_release", "Limiter Release Time",
                                               0.1f, 1000.0f, 0.0f, 150.0f, 2, releaseTime, millisecondsFromText));

    // Adding or removing a parameter means changing this number and the reserve above; one more
    // LFO would add eight. The check runs in debug builds only.
    jassert (list.size() == 76);
    // The layout moves the owners out of the list, so the parameters themselves stay where they
    // are and the pointers kept in the members still hold.
    return { list.begin(), list.end() };
}
} // namespace vxm

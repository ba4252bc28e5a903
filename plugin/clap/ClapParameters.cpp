#include "plugin/clap/ClapParameters.h"

#include "qlw/utility/QlwShared.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vxm::clap
{
namespace
{
struct CodePointRange
{
    juce::CharPointer_UTF8 text;

    struct Iterator
    {
        juce::CharPointer_UTF8 position;
        juce::juce_wchar operator*() const { return *position; }
        Iterator& operator++() { ++position; return *this; }
        bool operator!= (const Iterator& other) const { return position.getAddress() != other.position.getAddress(); }
    };

    Iterator begin() const { return { text }; }
    Iterator end() const { return { text.findTerminatingNull() }; }
};

juce::String idTextOf (juce::AudioProcessorParameter& parameter)
{
    // Parameters without an id of their own are known by their index, as text.
    if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
        return withId->getParameterID();

    return juce::String (parameter.getParameterIndex());
}

bool isWholeNumber (double value)
{
    return std::isfinite (value) && value == std::round (value);
}
} // namespace

clap_id hashParameterId (const juce::String& idText)
{
    return hashParameterId (CodePointRange { idText.toUTF8() });
}

void copyText (const juce::String& text, char* destination, size_t capacity)
{
    if (capacity == 0)
        return;

    const auto* utf8 = text.toRawUTF8();
    auto length = std::min (std::strlen (utf8), capacity - 1);

    // Step back over continuation bytes so no character is cut in half.
    if (length < std::strlen (utf8))
        while (length > 0 && (((unsigned char) utf8[length]) & 0xc0) == 0x80)
            --length;

    std::memcpy (destination, utf8, length);
    destination[length] = '\0';
}

bool readsText (const juce::AudioProcessorParameter& parameter, const juce::String& typed)
{
    const auto text = typed.trim();
    if (text.isEmpty())
        return false;

    // Parameters with a reading of their own say so themselves.
    if (const auto reads = qlw::Factories::readsTypedText (parameter, text))
        return *reads;

    // JUCE's choices read their own names only.
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return choice->choices.contains (text);

    const auto number = qlw::Factories::readNumber (text);

    if (parameter.isBoolean())
        return qlw::Factories::readWord (text, { parameter.getText (0.0f, 1024), parameter.getText (1.0f, 1024) }).has_value()
               || (number.has_value() && number->unit.isEmpty());

    // Plain numbers: JUCE reads the number a text starts with, whatever follows it,
    // so only a bare number or one in the unit the parameter shows counts.
    if (! number.has_value())
        return false;

    const auto shown = qlw::Factories::readNumber (parameter.getText (parameter.getValue(), 1024));
    return number->unit.isEmpty() || (shown.has_value() && number->unit == shown->unit);
}

void ParameterTable::build (juce::AudioProcessor& processor)
{
    entries.clear();
    byId.clear();

    for (auto* parameter : processor.getParameters())
    {
        Entry entry;
        entry.parameter = parameter;
        entry.id = hashParameterId (idTextOf (*parameter));

        const auto steps = parameter->getNumSteps();
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto* range = ranged != nullptr ? &ranged->getNormalisableRange() : nullptr;

        // A range of whole numbers counted one by one (an int, a choice, a switch).
        const auto wholeNumbers = range != nullptr && isWholeNumber (range->start) && isWholeNumber (range->end)
                                  && range->end > range->start
                                  && (double) range->end - (double) range->start == (double) (steps - 1);

        const auto discrete = parameter->isDiscrete() || parameter->isBoolean() || wholeNumbers;

        if (discrete && steps >= 2 && steps < juce::AudioProcessor::getDefaultNumParameterSteps())
        {
            entry.stepped = true;
            entry.numSteps = steps;

            // Such a parameter keeps its own numbers (1..16 stays 1..16).
            if (wholeNumbers)
            {
                entry.firstStep = range->start;
                entry.ownRange = range;
            }
        }

        entries.push_back (entry);
    }

    byId.reserve (entries.size());
    for (auto& entry : entries)
        byId.push_back (&entry);

    std::sort (byId.begin(), byId.end(), [] (auto* a, auto* b) { return a->id < b->id; });
}

const ParameterTable::Entry* ParameterTable::atIndex (uint32_t index) const noexcept
{
    return index < entries.size() ? &entries[index] : nullptr;
}

const ParameterTable::Entry* ParameterTable::find (clap_id id) const noexcept
{
    auto found = std::lower_bound (byId.begin(), byId.end(), id, [] (auto* entry, clap_id wanted) { return entry->id < wanted; });
    return found != byId.end() && (*found)->id == id ? *found : nullptr;
}

const ParameterTable::Entry* ParameterTable::find (clap_id id, const void* cookie) const noexcept
{
    // A cookie is only trusted when it is one of ours and names the same id.
    if (cookie != nullptr && ! entries.empty())
    {
        auto* entry = static_cast<const Entry*> (cookie);
        if (entry >= entries.data() && entry < entries.data() + entries.size() && entry->id == id)
            return entry;
    }

    return find (id);
}

double ParameterTable::toPlain (const Entry& entry, float normalised) const noexcept
{
    const auto clamped = (double) juce::jlimit (0.0f, 1.0f, normalised);

    if (! entry.stepped)
        return clamped;

    if (entry.ownRange != nullptr)
        return std::round ((double) entry.ownRange->convertFrom0to1 ((float) clamped));

    return entry.firstStep + std::round (clamped * (entry.numSteps - 1));
}

float ParameterTable::toNormalised (const Entry& entry, double plain) const noexcept
{
    if (! std::isfinite (plain))
        return entry.parameter->getValue();

    if (! entry.stepped)
        return (float) juce::jlimit (0.0, 1.0, plain);

    // A host turns a stepped value into its step with an integer cast, so a
    // fraction is cut, not rounded: the step the host shows is the one that plays.
    const auto step = juce::jlimit (0.0, (double) (entry.numSteps - 1), std::trunc (plain) - entry.firstStep);

    if (entry.ownRange != nullptr)
        return entry.ownRange->convertTo0to1 ((float) (entry.firstStep + step));

    return (float) (step / (entry.numSteps - 1));
}

void ParameterTable::fillInfo (const Entry& entry, const juce::AudioProcessor& processor, clap_param_info& info) const
{
    auto& parameter = *entry.parameter;

    info = {};
    info.id = entry.id;
    info.cookie = const_cast<Entry*> (&entry);

    if (parameter.isAutomatable())
        info.flags |= CLAP_PARAM_IS_AUTOMATABLE;
    if (entry.stepped)
        info.flags |= CLAP_PARAM_IS_STEPPED;

    copyText (parameter.getName ((int) CLAP_NAME_SIZE - 1), info.name, sizeof (info.name));

    juce::StringArray groupNames;
    for (auto* group : processor.getParameterTree().getGroupsForParameter (&parameter))
        groupNames.add (group->getName());
    copyText (groupNames.joinIntoString ("/"), info.module, sizeof (info.module));

    info.min_value = entry.stepped ? entry.firstStep : 0.0;
    info.max_value = entry.stepped ? entry.firstStep + (entry.numSteps - 1) : 1.0;
    info.default_value = toPlain (entry, parameter.getDefaultValue());
}
} // namespace vxm::clap

#pragma once

#include "plugin/clap/ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string_view>
#include <vector>

namespace vxm::clap
{
/** The CLAP id of a parameter: 31 * h + c over the code points of its id text, in
    32-bit wrap-around arithmetic. It depends on nothing but the text, so saved
    automation survives builds, versions and any reordering of the parameters. */
template <typename CodePoints>
constexpr clap_id hashParameterId (const CodePoints& codePoints)
{
    uint32_t hash = 0;
    for (auto c : codePoints)
        hash = 31u * hash + (uint32_t) c;
    return hash;
}

clap_id hashParameterId (const juce::String& idText);

static_assert (hashParameterId (std::string_view ("gain")) == 3165055u);
static_assert (hashParameterId (std::string_view ("cutoff")) == 2945903597u);
static_assert (hashParameterId (std::string_view ("0")) == 48u);

/** Copies UTF-8 text into a fixed CLAP buffer, cut at a character boundary so the
    result is always valid and NUL-terminated. */
void copyText (const juce::String& text, char* destination, size_t capacity);

/** Whether a parameter finds a value in a text a host hands it (a typed entry):
    its own texts and the forms its reading takes. Text it cannot read would
    otherwise come back as some value (the current one, or 0) and move the control. */
bool readsText (const juce::AudioProcessorParameter& parameter, const juce::String& text);

/** The processor's parameters as the host sees them, in the processor's order.

    Continuous parameters travel as JUCE's normalised 0..1 value. Discrete,
    boolean and whole-number ones travel as whole step numbers (their own integer
    range when they have one, else 0..steps-1) and are marked stepped: a host
    truncates stepped values to integers, so a 0..1 range would leave only the two
    ends reachable. A fraction a host sends for one is cut to the step below, as
    the host's own cast would.

    Built once on the main thread; afterwards read-only, so any thread may look
    entries up. */
class ParameterTable
{
public:
    struct Entry
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        clap_id id = CLAP_INVALID_ID;
        bool stepped = false;
        int numSteps = 0;         // stepped only
        double firstStep = 0.0;   // plain value of step 0

        /** The parameter's own whole-number range, which maps plain values to
            normalised ones (it may be skewed); null when steps are counted from 0. */
        const juce::NormalisableRange<float>* ownRange = nullptr;
    };

    void build (juce::AudioProcessor& processor);

    uint32_t size() const noexcept { return (uint32_t) entries.size(); }
    const Entry* atIndex (uint32_t index) const noexcept;
    const Entry* find (clap_id id) const noexcept;

    /** The entry that an event addresses, by its cookie when the host echoes one. */
    const Entry* find (clap_id id, const void* cookie) const noexcept;

    double toPlain (const Entry&, float normalised) const noexcept;
    float toNormalised (const Entry&, double plain) const noexcept;

    void fillInfo (const Entry&, const juce::AudioProcessor&, clap_param_info& info) const;

private:
    std::vector<Entry> entries;
    std::vector<const Entry*> byId;  // sorted by id, for the audio thread's lookups
};
} // namespace vxm::clap

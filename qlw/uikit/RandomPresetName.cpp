/*
 * Builds a name by filtering embedded word lists, picking an adjective, sometimes changing its
 * ending, and adding a word from one of two noun lists. Choices come from one generator, so the
 * order and number of draws decide which name a seed gives.
 */
#include "qlw/uikit/RandomPresetName.h"

#include "qlw/utility/QlwShared.h"

#include "BinaryData.h"

namespace qlw
{
namespace
{
// A word list as embedded: one lower-case word a line. Lines that are empty or
// could change where a saved preset lands are left out.
juce::StringArray readWords (const char* data, int size)
{
    juce::StringArray words;

    for (auto& line : juce::StringArray::fromLines (juce::String::createStringFromData (data, size)))
    {
        auto word = line.trim();
        if (word.isNotEmpty() && ! word.containsAnyOf ("/\\:") && word != "." && word != "..")
            words.add (word);
    }

    return words;
}

juce::String capitalised (const juce::String& word)
{
    return word.substring (0, 1).toUpperCase() + word.substring (1);
}

juce::String pick (const juce::StringArray& words, juce::Random& random)
{
    // The list must not be empty: nextInt needs a positive bound. Callers check first.
    return words[random.nextInt (words.size())];
}
} // namespace

juce::String randomPresetName()
{
    juce::Random random;
    return randomPresetName (random);
}

juce::String randomPresetName (juce::Random& random)
{
    const auto adjectives = readWords (BinaryData::adjectives_txt, BinaryData::adjectives_txtSize);
    if (adjectives.isEmpty())
    {
        jassertfalse;
        return "Init";
    }

    auto adjective = pick (adjectives, random);

    // About one adjective in three is changed. The draw comes first, so exceptions use one up too;
    // swapping the tests would change seeded names. "glowing" becomes "glowed", and this runs
    // before capitalising because the comparisons are lower case.
    if (random.nextFloat() > 0.666f && ! ingExceptions.contains (adjective))
    {
        if (adjective == "breaking")
            adjective = "broke";
        else if (adjective.endsWith ("ing"))
            adjective = adjective.dropLastCharacters (3) + "ed";
    }

    auto name = capitalised (adjective) + " ";

    // About 70% of names use this list, and about 30% of those gain an "s", roughly 21% of all
    // names. The other list's words stay as they are.
    if (random.nextFloat() > 0.3f)
    {
        const auto nouns = readWords (BinaryData::nouns_txt, BinaryData::nouns_txtSize);
        if (nouns.isEmpty())
        {
            jassertfalse;
            return capitalised (adjective);
        }

        name += capitalised (pick (nouns, random));

        if (random.nextFloat() > 0.7f)
            name += "s";
    }
    else
    {
        const auto otherNouns = readWords (BinaryData::othernouns_txt, BinaryData::othernouns_txtSize);
        if (otherNouns.isEmpty())
        {
            jassertfalse;
            return capitalised (adjective);
        }

        name += capitalised (pick (otherNouns, random));
    }

    return name;
}
} // namespace qlw

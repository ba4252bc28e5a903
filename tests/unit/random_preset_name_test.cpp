/*
 * Checks the three word lists kept in the source tree and the names that qlw::randomPresetName
 * builds from them. The list tests read the files directly, as raw bytes and as lines, and pin the
 * spelling properties that the name tests rely on. The name tests then draw many names from a
 * seeded generator and trace both words of each back to a list, undoing a plural "s" or an "-ed"
 * ending where needed. Counts gathered on the way are compared with the expected shares.
 */
#include "qlw/uikit/RandomPresetName.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
juce::File wordListFile (const char* name)
{
    return juce::File (VEXMORE_SOURCE_DIR).getChildFile ("resources/BinaryData").getChildFile (name);
}

juce::StringArray wordsOf (const char* name)
{
    // A file that cannot be read gives an empty array, so loops over the words would pass without
    // checking anything; the size assertion in the first test catches that.
    return juce::StringArray::fromLines (wordListFile (name).loadFileAsString());
}

const char* const wordLists[] { "adjectives.txt", "nouns.txt", "othernouns.txt" };

// These must be in adjectives.txt and must never appear with an "-ed" ending; two tests use the
// list, one for each half of that rule.
const char* const unchangedIngWords[] { "dancing", "gleaming", "grieving", "outstanding", "wandering" };

// Many names from one seed: enough that every word shows up in every form it can take.
std::vector<juce::String> manyNames (int count, juce::int64 seed)
{
    // One generator serves the whole run, so the seed and the count together fix the full sequence
    // of names.
    juce::Random random (seed);
    std::vector<juce::String> names;
    for (int i = 0; i < count; ++i)
        names.push_back (qlw::randomPresetName (random));
    return names;
}
} // namespace

TEST (RandomPresetNameWordLists, AreLowerCaseWordsOnePerLineSortedAndUnique)
{
    for (auto* name : wordLists)
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock data;
        ASSERT_TRUE (wordListFile (name).loadFileAsData (data));
        // An empty file must stop here, because the next check indexes the byte at size minus one.
        ASSERT_GT (data.getSize(), 0u);

        const auto* bytes = static_cast<const char*> (data.getData());
        EXPECT_NE (bytes[data.getSize() - 1], '\n') << "no line feed after the last word";
        // Raw bytes are scanned because splitting into lines would hide a carriage return. Bytes
        // of non-ASCII characters fail the range test too.
        for (size_t i = 0; i < data.getSize(); ++i)
        {
            const auto c = bytes[i];
            ASSERT_TRUE ((c >= 'a' && c <= 'z') || c == '-' || c == '\n') << "byte " << (int) c << " at " << i;
        }

        const auto words = wordsOf (name);
        // Comparing neighbours with a strict "less than" covers both order and uniqueness: a
        // repeated word compares as 0 and fails.
        for (int i = 0; i < words.size(); ++i)
        {
            EXPECT_TRUE (words[i].isNotEmpty()) << "empty line " << i;
            EXPECT_FALSE (words[i].startsWithChar ('-') || words[i].endsWithChar ('-')) << words[i];
            if (i > 0)
                EXPECT_LT (words[i - 1].compare (words[i]), 0) << words[i - 1] << " before " << words[i];
        }
    }
}

TEST (RandomPresetNameWordLists, HaveTheWordsTheNameRulesActOn)
{
    const auto adjectives = wordsOf ("adjectives.txt");
    const auto nouns = wordsOf ("nouns.txt");
    const auto otherNouns = wordsOf ("othernouns.txt");

    juce::StringArray ingWords, hyphenated;
    for (auto& w : adjectives)
    {
        if (w.endsWith ("ing"))
            ingWords.add (w);
        if (w.containsChar ('-'))
            hyphenated.add (w);
    }
    // An exact count, so adding or removing an "-ing" adjective means updating this number as
    // well.
    EXPECT_EQ (ingWords.size(), 30);
    EXPECT_TRUE (ingWords.contains ("breaking"));
    for (auto* w : unchangedIngWords)
        EXPECT_TRUE (ingWords.contains (w)) << w;
    EXPECT_EQ (hyphenated, juce::StringArray ({ "old-fashioned", "red-eyed", "wide-eyed" }));

    // A countable noun's plural is the word plus "s": none already ends in a
    // letter that asks for "es" or "ies".
    for (auto& n : nouns)
    {
        // "knife" would be refused for "ife" and "leaf" for its single "f", while "cliff" passes
        // because "ff" just takes an "s".
        EXPECT_FALSE (n.endsWithChar ('s') || n.endsWithChar ('x') || n.endsWithChar ('z') || n.endsWith ("sh")
                      || n.endsWith ("ch") || n.endsWith ("ife") || (n.endsWithChar ('f') && ! n.endsWith ("ff")))
            << n;
        // A vowel before the "y" keeps the plain "s": "toy" gives "toys", but "city" would need
        // "cities" and fails.
        if (n.endsWithChar ('y'))
            EXPECT_TRUE (juce::String ("aeiou").containsChar (n[n.length() - 2])) << n;
        // The two noun lists must not overlap, since the name test credits each noun to one list
        // and a shared word would skew the measured shares.
        EXPECT_FALSE (otherNouns.contains (n)) << n;
    }

    // Irregular nouns stand beside their own plurals; some are plural already.
    for (auto* w : { "battery", "batteries", "child", "children", "knife", "knives", "people", "trousers", "traffic" })
        EXPECT_TRUE (otherNouns.contains (w)) << w;
}

TEST (RandomPresetNameWordLists, AreWhatTheirScriptWritesByteForByte)
{
    const auto python = juce::File ("/usr/bin/python3");
    if (! python.existsAsFile())
        GTEST_SKIP() << "no python3";

    // Supplies an unused path in the temporary directory, which the script receives as its output
    // folder.
    juce::TemporaryFile folder;
    juce::ChildProcess script;
    ASSERT_TRUE (script.start (juce::StringArray { python.getFullPathName(),
                                                   juce::File (VEXMORE_SOURCE_DIR).getChildFile ("resources/make_word_lists.py").getFullPathName(),
                                                   folder.getFile().getFullPathName() }));
    script.waitForProcessToFinish (20000);
    ASSERT_EQ (script.getExitCode(), 0u);

    for (auto* name : wordLists)
    {
        juce::MemoryBlock committed, fresh;
        ASSERT_TRUE (wordListFile (name).loadFileAsData (committed));
        ASSERT_TRUE (folder.getFile().getChildFile (name).loadFileAsData (fresh)) << name;
        EXPECT_EQ (committed, fresh) << name;
    }
    // The folder holds files by now, so it has to be removed with its contents; deleting a single
    // file would not do it.
    folder.getFile().deleteRecursively();
}

TEST (RandomPresetName, IsTwoCapitalisedWordsFromTheListsSafeAsAFileName)
{
    const auto adjectives = wordsOf ("adjectives.txt");
    const auto nouns = wordsOf ("nouns.txt");
    const auto otherNouns = wordsOf ("othernouns.txt");

    std::map<juce::String, int> adjectiveForms, nounForms;
    int plurals = 0, fromOtherList = 0;
    // The fixed seed makes the counts below identical on every run, so the tolerances cannot fail
    // by chance.
    const auto names = manyNames (20000, 20261214);

    for (auto& name : names)
    {
        SCOPED_TRACE (name.toStdString());
        ASSERT_EQ (juce::File::createLegalFileName (name), name);
        ASSERT_FALSE (name.containsAnyOf ("/\\"));

        const auto words = juce::StringArray::fromTokens (name, " ", {});
        ASSERT_EQ (words.size(), 2);
        for (auto& w : words)
        {
            ASSERT_TRUE (w.isNotEmpty());
            EXPECT_TRUE (juce::CharacterFunctions::isUpperCase (w[0]));
            // This covers the part after a hyphen as well: "Old-fashioned" passes, "Old-Fashioned"
            // does not.
            EXPECT_EQ (w.substring (1), w.substring (1).toLowerCase()) << "only the first letter is capitalised";
        }
        ++adjectiveForms[words[0]];
        ++nounForms[words[1]];

        const auto noun = words[1].toLowerCase();
        // The other list is asked first, so a ready-made plural such as "batteries" is not counted
        // as a formed one. "trouserss" would fall through to the failure: without its last "s" it
        // is "trousers", which is not in nouns.txt.
        if (otherNouns.contains (noun))
            ++fromOtherList;
        else if (nouns.contains (noun))
            ;
        else if (noun.endsWithChar ('s') && nouns.contains (noun.dropLastCharacters (1)))
            ++plurals;
        else
            ADD_FAILURE() << "noun from no list, or an \"s\" on a word of the other list: " << noun;

        const auto adjective = words[0].toLowerCase();
        if (! adjectives.contains (adjective))
        {
            // Works back to the listed word: "tired" loses two letters to become "tir", then gains
            // "ing" to give "tiring". "broke" cannot be undone that way and is mapped by hand.
            const auto ingForm = adjective == "broke" ? juce::String ("breaking")
                                                      : adjective.dropLastCharacters (2) + "ing";
            EXPECT_TRUE (adjective.endsWith ("ed") || adjective == "broke") << adjective;
            EXPECT_TRUE (adjectives.contains (ingForm)) << adjective;
        }
    }

    // "breaking" has an irregular form of its own; the five listed words never change.
    EXPECT_GT (adjectiveForms["Breaking"], 0);
    EXPECT_GT (adjectiveForms["Broke"], 0);
    // Looking up a form that never occurred inserts it with a count of 0, so absent words can be
    // read like any other.
    EXPECT_EQ (adjectiveForms["Breaked"], 0);
    for (auto* w : unchangedIngWords)
    {
        const juce::String word (w);
        EXPECT_GT (adjectiveForms[word.substring (0, 1).toUpperCase() + word.substring (1)], 0) << w;
        // For "dancing", seven letters long, substring (1, 4) is "anc", which makes the forbidden
        // form "Danced".
        EXPECT_EQ (adjectiveForms[word.substring (0, 1).toUpperCase() + word.substring (1, word.length() - 3) + "ed"], 0)
            << w;
    }

    // Turned into the -ed form about a third of the time.
    const auto amused = adjectiveForms["Amused"], amusing = adjectiveForms["Amusing"];
    // The margin is wide, 0.214 to 0.454, because only the draws of this one adjective count, a
    // small part of the 20000 names.
    EXPECT_NEAR ((double) amused / (amused + amusing), 0.334, 0.12);
    EXPECT_GT (adjectiveForms["Tired"], 0);
    EXPECT_GT (adjectiveForms["Encouraged"], 0);

    EXPECT_GT (adjectiveForms["Old-fashioned"], 0);
    EXPECT_EQ (adjectiveForms["Old-Fashioned"], 0);
    EXPECT_GT (adjectiveForms["Wide-eyed"], 0);

    EXPECT_GT (nounForms["Batteries"], 0);
    EXPECT_EQ (nounForms["Batteriess"], 0);
    EXPECT_EQ (nounForms["Trouserss"], 0);

    // 0.21 plural countable nouns, 0.3 from the other list.
    const auto n = (double) names.size();
    // Of 20000 names this expects about 4200 formed plurals, accepting 3800 to 4600; the next line
    // expects about 6000, accepting 5600 to 6400.
    EXPECT_NEAR (plurals / n, 0.21, 0.02);
    EXPECT_NEAR (fromOtherList / n, 0.3, 0.02);
}

TEST (RandomPresetName, RepeatsForTheSameSeedAndVariesWithoutOne)
{
    // Each call builds its own generator, so the second run starts again from the seed instead of
    // continuing the first.
    EXPECT_EQ (manyNames (50, 7), manyNames (50, 7));
    EXPECT_NE (manyNames (50, 7), manyNames (50, 8));

    juce::StringArray unseeded;
    for (int i = 0; i < 20; ++i)
        unseeded.addIfNotAlreadyThere (qlw::randomPresetName());
    // Only distinct names were kept, so a few repeats among the 20 do no harm; it fails only when
    // all of them are the same.
    EXPECT_GT (unseeded.size(), 1);
}

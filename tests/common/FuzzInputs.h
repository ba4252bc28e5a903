#pragma once

// The fuzz targets' stored inputs, the seeds (tests/fuzz/corpus/<target>/) and
// every input that once found a fault (tests/fuzz/regressions/<target>/),
// replayed by the unit tests through the targets' own checks.

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <functional>

namespace vxmtest
{
inline const juce::File fuzzFolder { VEXMORE_SOURCE_DIR "/tests/fuzz" };

/** Which of a target's inputs a test replays. The round trip's seeds near
    the document size limit (four megabytes, a thousand long sample paths)
    take JUCE's path parsing 14 times as long under the sanitizers as in
    Release, and their subject is the round trip at the limit: the seeds of a
    megabyte and more are replayed in the release tree (document_limits_test).
    Every other seed, and every input that once found a fault, are replayed
    under the sanitizers (fuzz_regression_test). */
enum class Inputs
{
    every,
    everyButTheLargeSeeds,
    theLargeSeeds
};

inline juce::Array<juce::File> inputsOf (const char* target, Inputs inputs = Inputs::every)
{
    juce::Array<juce::File> files;
    for (const auto seeds : { true, false })
    {
        const auto folder = fuzzFolder.getChildFile (seeds ? "corpus" : "regressions").getChildFile (target);
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        {
            const auto largeSeed = seeds && file.getSize() >= (1 << 20);
            if (inputs == Inputs::every || largeSeed == (inputs == Inputs::theLargeSeeds))
                files.add (file);
        }
    }

    files.sort();
    return files;
}

inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

inline juce::String nameOf (const juce::File& file)
{
    return file.getRelativePathFrom (fuzzFolder);
}

/** Replays the inputs of a fuzz target asked for, at least `minimum` of them,
    through `check`, which says what went wrong (empty when nothing did). */
inline void expectEveryInputPasses (const char* target, int minimum, const std::function<juce::String (const juce::MemoryBlock&)>& check,
                                    Inputs inputs = Inputs::every)
{
    const auto files = inputsOf (target, inputs);
    ASSERT_GE (files.size(), minimum);

    for (const auto& file : files)
        EXPECT_EQ (check (bytesOf (file)), juce::String()) << nameOf (file);
}

} // namespace vxmtest

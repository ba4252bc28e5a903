#pragma once

// The frame every fuzz executable shares: JUCE set up once per process, one
// rig for all inputs, and a finding turned into a crash libFuzzer keeps. It is
// compiled with the checks (tests/fuzz/CMakeLists.txt), each target's calls
// beside its check, so a fuzzer's own source reads none of JUCE's headers and
// links only its own check.

#include <cstddef>
#include <cstdint>

namespace juce
{
class String;
}

namespace vxmfuzz
{
/** JUCE, set up for the life of the process: libFuzzer leaves through exit(). */
void initialiseJuce();

/** JUCE and the processor every host state and preset file is tried on. */
void startProcessorRig();

/** JUCE and the processors of the round trip. */
void startRoundTripRig();

// Each target's check of one input: a finding aborts the process.
void fuzzHostState (const uint8_t* data, size_t size);
void fuzzPresetFile (const uint8_t* data, size_t size);
void fuzzRoundTrip (const uint8_t* data, size_t size);
void fuzzLayout (const uint8_t* data, size_t size);
void fuzzContentPack (const uint8_t* data, size_t size);
void fuzzSampleFile (const uint8_t* data, size_t size);
void fuzzSkinPicture (const uint8_t* data, size_t size);

/** Aborts with what a check found, unless it found nothing. */
void report (const juce::String& finding);

/** True every 512th input: posted messages (sample load errors, parameter
    timers) run then, between checks, so nothing piles up over millions of inputs. */
bool timeToRunMessages();

} // namespace vxmfuzz

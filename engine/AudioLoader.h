#pragma once

#include "engine/AudioData.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace vxm
{
/** One request of the sample cache: a file to read into its data entry.
    The entry is handed over at request time, so the loader thread never has
    to look it up in the cache's map while the message thread inserts. */
class AudioLoader
{
public:
    AudioLoader (const juce::File& fileToRead, int sampleId, std::shared_ptr<AudioData> target, bool silenceWhenMissing)
        : file (fileToRead), id (sampleId), data (std::move (target)), silentWhenMissing (silenceWhenMissing)
    {
    }

    const juce::File file;
    const int id;
    const std::shared_ptr<AudioData> data;
    /** Where nothing is at the path, the entry is filled with silence instead of failing. */
    const bool silentWhenMissing;

    /** Set by the loader thread when the file could not be opened or held;
        read on the message thread. */
    std::atomic<bool> failed { false };
    /** Why the file failed. Written before `failed` (by the loader thread,
        or by the request itself for a path that names no file), read after it. */
    juce::String failureMessage;
    // Loader thread only.
    juce::int64 total = 0;
    juce::int64 position = 0;

private:
    JUCE_DECLARE_NON_COPYABLE (AudioLoader)
};

} // namespace vxm

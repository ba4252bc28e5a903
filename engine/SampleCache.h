#pragma once

#include "engine/AudioData.h"
#include "engine/AudioLoader.h"
#include "engine/SampleFileHeader.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace vxm
{
/** Decodes sample files (WAV, AIFF, FLAC, Ogg Vorbis) on one background thread
    and hands them out as shared AudioData, keyed by sample id.

    One cache per process: hold it through juce::SharedResourcePointer, so all
    plug-in instances in a host share the decoded samples.

    Requests are served newest first, 16384 frames per time slice. The entry of
    a file exists from the moment it is requested and turns ready when the last
    frame is in; a file that cannot be read leaves its entry empty for good and
    is reported by id through takeFailedIds. The cache broadcasts (on the
    message thread) after each failure and when the last queued file is in;
    either broadcast is posted before isLoading turns false.

    Threads: loadFile, takeFailedIds and the queries are for the message thread;
    useTimeSlice runs on the loader thread (the cache's own thread, which keeps
    the time-slice call so tests can step it); the audio thread never calls the
    cache, it only tests AudioData::ready.
*/
class SampleCache : public juce::TimeSliceClient,
                    public juce::ChangeBroadcaster
{
public:
    /** Frames decoded per time slice, so the loader thread is given up often. */
    static constexpr int framesPerSlice = 16384;
    /** Longest file the cache will hold: 2^28 frames (about 93 minutes at
        48 kHz, 2 GiB as two float channels). A header that claims more fails
        the load instead of an allocation the machine cannot serve. */
    static constexpr juce::int64 maxFrames = SampleFileHeader::maxFrames;
    /** The most memory all decoded samples together may take: 8 GiB. Entries
        are shared by every instance and kept for the cache's life, so this
        bounds what any document, or all of them, can make the host hold. */
    static constexpr juce::int64 maxBytesHeld = juce::int64 { 8 } << 30;

    SampleCache();
    ~SampleCache() override;

    /** The id of a sample file: the hash of the full path of juce::File (path).
        Every place that keys a sample uses this rule. */
    static int getSampleId (const juce::String& path);

    /** Requests a file. A path is loaded once per cache; asking again does
        nothing while its load runs or after it succeeded. A path whose load
        failed is tried again, into the same data entry. */
    void loadFile (const juce::String& path);

    /** True from the first request of the id on, also while loading and after a failure. */
    bool contains (int id) const;
    /** The id's entry, or an empty pointer for an id never requested. */
    std::shared_ptr<AudioData> getAudioData (int id) const;
    /** True while any request has neither finished nor failed and been taken.
        Once it reads false, the broadcast of the last load is queued ahead of
        anything the message thread posts from then on. */
    bool isLoading() const;
    /** True once any file has failed to load; never cleared. */
    bool hasLoadError() const;
    /** Every id that has failed so far (not only the new ones), less those
        being tried again. Failed requests stop counting as loading. */
    std::set<int> takeFailedIds();
    /** Why the id's file failed, for the row's error; empty when it has not
        failed. Known once the failure has been taken by takeFailedIds. */
    juce::String getFailureMessage (int id) const;

    /** While held, the loader starts no further slice and every request stays
        loading; releasing lets it go on where it stopped. Lets a test show a
        file mid-load however fast or slow the machine decodes. */
    void holdLoader (bool hold) { thread.setHeld (hold); }

    int useTimeSlice() override;

protected:
    /** Stops the loader after at most one more slice. The destructor does it;
        a cache whose own useTimeSlice reads members of its own calls it first,
        since they are gone by the time this class's destructor runs. */
    void stopLoader();

    /** Lowers the memory cap, so a test can reach it with small files.
        Call before the first request. */
    void setMemoryLimit (juce::int64 bytes) noexcept { memoryLimit = bytes; }

private:
    /** Opens the current job's file; false when it cannot be read or held. */
    bool openCurrentJob();
    void failCurrentJob (const juce::String& message = {});
    bool hasFailed (int id) const;

    std::atomic<bool> loadError { false };
    std::map<int, std::shared_ptr<AudioData>> audioData;
    std::shared_ptr<AudioLoader> currentJob;            // loader thread only
    std::map<int, std::shared_ptr<AudioLoader>> jobs;
    std::vector<std::shared_ptr<AudioLoader>> queue;    // the back is the newest request
    // Guards audioData, jobs, queue and failedIds. Never held while a file is opened or read.
    juce::CriticalSection lock;
    juce::AudioFormatManager formatManager;
    std::unique_ptr<juce::AudioFormatReader> reader;    // loader thread only

    /** Calls useTimeSlice 1 ms apart while the cache has work, as a time-slice
        thread with one client would, and sleeps until the next request when it
        has none (a time-slice thread wakes every half second to look). */
    class LoaderThread : public juce::Thread
    {
    public:
        explicit LoaderThread (SampleCache& cacheToServe) : juce::Thread ("vexmore sample loader"), cache (cacheToServe) {}

        /** Set under the cache's lock: by a request, and when the queue has drained. */
        void setHasWork (bool work)
        {
            hasWork = work;
            if (work)
                notify();
        }

        void setHeld (bool hold)
        {
            held = hold;
            if (! hold)
                notify();
        }

    private:
        void run() override
        {
            while (! threadShouldExit())
            {
                if (hasWork && ! held)
                {
                    cache.useTimeSlice();
                    wait (1);
                }
                else
                {
                    wait (-1);
                }
            }
        }

        SampleCache& cache;
        std::atomic<bool> hasWork { false };
        std::atomic<bool> held { false };
    };

    LoaderThread thread { *this };
    std::set<int> failedIds;
    std::map<int, juce::String> failureMessages;        // message thread, like failedIds
    juce::int64 memoryLimit = maxBytesHeld;
    juce::int64 bytesHeld = 0;                          // loader thread only

    JUCE_DECLARE_NON_COPYABLE (SampleCache)
};

} // namespace vxm

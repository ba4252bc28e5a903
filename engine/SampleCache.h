#pragma once

#include "engine/AudioData.h"
#include "engine/AudioLoader.h"
#include "engine/samplefiles/SampleFileHeader.h"
#include "engine/samplefiles/SampleFileReader.h"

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

    Decoded audio is kept while anything besides the cache refers to it: a
    Player's step records (the rows of its instance's current document), a
    voice, a load in progress, an open waveform. The cache keeps one reference
    of its own, so the last one is always dropped here, by a sweep on the
    message thread or by the loader making room, never on the audio thread.
    Audio nothing else holds is released and read again from disk when next
    requested. A request is not released before the rows that asked for it
    were read into step records: those reads are broadcasts the request's
    message posted, so the first sweep after a request posts a marker behind
    them, and the request can go once the marker has been delivered, however
    the sweeps fall between.

    Requests are served newest first, 16384 frames per time slice. The entry of
    a file exists from the moment it is requested and turns ready when the last
    frame is in (a compressed file whose frames end before the length its
    header claims is kept at the frames it holds); a file that cannot be read,
    or is refused partway through as its reader finds it, leaves its entry
    empty for good and is reported by id through takeFailedIds. A file that
    cannot be opened has read nothing, so the loader opens the next in the
    same slice. The loader stops within a slice, and a file's reader gives up
    its open or its read as soon as the loader is asked to stop. The cache
    broadcasts (on the message thread) once at the end of each slice in which
    files failed, and when the last queued file is in; either broadcast is
    posted before isLoading turns false.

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
    /** The most memory all decoded samples together may take: 8 GiB. It
        bounds what the documents of every instance, with their sounding
        voices, can make the host hold; audio nothing holds any more is let go
        before a file is refused for want of room. */
    static constexpr juce::int64 maxBytesHeld = juce::int64 { 8 } << 30;

    /** Something that holds sample data for an instance beyond the rows it
        plays now: a Player, whose superseded step records and sounding voices
        may still refer to audio its document no longer names. */
    class Holder
    {
    public:
        virtual ~Holder() = default;

        /** Message thread, from the cache's sweep: lets go of what only the
            audio thread's past still held. True while the holder keeps audio
            its rows do not name (a rebuilt list the audio thread has not taken
            yet, a voice still sounding from an older one), so the sweep looks again. */
        virtual bool releaseSupersededSamples() = 0;
    };

    SampleCache();
    ~SampleCache() override;

    /** The id of a sample file: the hash of the full path of juce::File (path).
        Every place that keys a sample uses this rule. A path that is not UTF-8
        text has the id of its well-formed spelling (Utf8Text::wellFormed),
        which is what a row keeps of it. */
    static int getSampleId (const juce::String& path);

    /** What a request gives when nothing is at its path. */
    enum class WhenMissing
    {
        fail,        // the row shows its sample as missing
        playSilence, // a rest: `silenceLength` frames of silence at `silenceRate`
    };
    static constexpr int silenceRate = 48000;
    static constexpr int silenceLength = silenceRate;

    /** Requests a file. A path is loaded once while its audio is held; asking
        again does nothing while its load runs or after it succeeded. A path
        whose load failed is tried again, into the same data entry; a path
        whose audio was released is read again into a new one. A path that is
        not UTF-8 text fails at once, and so does its well-formed spelling from
        then on, for as long as the cache lives. A file that is there but
        cannot be read fails whatever `whenMissing` says. */
    void loadFile (const juce::String& path, WhenMissing whenMissing = WhenMissing::fail);
    /** loadFile (path) for a path that is UTF-8 text, made into its file by
        the caller: keyed by the file's full path, as getSampleId (path) keys
        it, so a document's paths are each parsed once as it loads. */
    void loadFile (const juce::File& fileOfUtf8Path, WhenMissing whenMissing = WhenMissing::fail);

    /** Message thread. A holder is asked to let go of superseded audio before
        each sweep; it registers for its life. */
    void addHolder (Holder& holder);
    void removeHolder (Holder& holder);

    /** Message thread: a holder has let go of some audio, or is about to;
        sweeps follow shortly, until the holders have settled. */
    void releaseUnheldSoon();

    /** Whether a request has not been read into rows yet, as far as the sweeps know. */
    bool hasUnsettledRequests() const;

    /** Whether a file that found no room waits for memory being let go. */
    bool isWaitingForRoom() const;

    /** Message thread: whether sweeps are still due. They go on while a
        request settles, a file loads or waits for room, or a holder keeps
        audio its rows no longer name; then they stop until the next change. */
    bool isSweeping() const { return sweeper.isTimerRunning(); }

    /** Message thread: the holders let go of superseded audio, then the
        audio that nothing else holds and whose requests have settled is
        released. The timer's sweep; tests call it to settle at once. */
    void sweep();

    /** The bytes of decoded audio the cache holds now. */
    juce::int64 getBytesHeld() const;

    /** Lowers the memory cap, so a test can reach it with small files.
        Call while the loader is idle. */
    void setMemoryLimit (juce::int64 bytes) noexcept { memoryLimit.store (bytes); }

    /** True from a request of the id on, also while loading and after a
        failure, until its audio is released. */
    bool contains (int id) const;
    /** The id's entry, or an empty pointer for an id not requested since its audio was released. */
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
    /** Counts the steps by which requests settle: a file loaded, a file
        failed, a failure taken by takeFailedIds. It only grows, so a wait for
        the loads can go on while it moves, however slow the machine is. */
    juce::uint64 getSettlingProgress() const noexcept { return settlingProgress.load (std::memory_order_relaxed); }

    /** While held, the loader starts no further slice and every request stays
        loading; releasing lets it go on where it stopped. Lets a test show a
        file mid-load however fast or slow the machine decodes. */
    void holdLoader (bool hold) { thread.setHeld (hold); }

    int useTimeSlice() override;

protected:
    /** Stops the loader after at most one more slice, waiting for it however
        long the machine takes: it is never killed. The destructor does it;
        a cache whose own useTimeSlice reads members of its own calls it first,
        since they are gone by the time this class's destructor runs. */
    void stopLoader();

private:
    /** useTimeSlice's work, whose failures useTimeSlice tells once it returns. */
    int readSlice();
    /** Requests the file under the id its path gives. A path that is not
        UTF-8 text (`isText` false) has no file, and fails at once. */
    void request (const juce::File& file, int id, bool isText, WhenMissing whenMissing);
    /** Opens the current job's file; false when it cannot be read or held, or
        must wait for the message thread to make room. */
    bool openCurrentJob();
    void failCurrentJob (const juce::String& message = {});
    /** Lets go of what the current job has read, and of the memory counted for it. Loader thread. */
    void dropCurrentAudio();
    /** Keeps the current job's first `frames` frames, where its file's audio
        ended before the length it claimed. Loader thread. */
    void keepCurrentAudio (juce::int64 frames);
    bool hasFailed (int id) const;

    /** Counts the bytes as held when they fit under the cap, releasing
        unheld audio first when they would not. Loader thread. */
    bool reserveBytes (juce::int64 bytes);
    /** A file of `bytes` that does not fit waits for the sweeps to let go of
        what is going (superseded lists, voices of them, requests not yet read
        into rows) and is tried again once it fits or nothing more is going;
        then it loads or is refused. True when the current job now waits.
        Loader thread. */
    bool waitForRoom (juce::int64 bytes);
    /** Moves the entries nothing else holds into `released`, so the caller
        frees them once it has let go of the lock. Under `lock`. */
    void takeUnheld (std::vector<std::shared_ptr<AudioData>>& released);
    /** Message thread: the sweep's marker has come, so the reads queued
        before it are done and the requests it waited for may go. */
    void settleRequests();

    std::atomic<bool> loadError { false };
    std::atomic<juce::uint64> settlingProgress { 0 };
    bool failuresUntold = false;                        // loader thread only
    std::map<int, std::shared_ptr<AudioData>> audioData;
    std::shared_ptr<AudioLoader> currentJob;            // loader thread only
    std::map<int, std::shared_ptr<AudioLoader>> jobs;
    std::vector<std::shared_ptr<AudioLoader>> queue;    // the back is the newest request
    // Guards audioData, jobs, queue, failedIds and the accounting below. Never
    // held while a file is opened or read, nor while released audio is freed.
    juce::CriticalSection lock;
    std::unique_ptr<SampleFileReader> reader;           // loader thread only
    /** Asked by a file's reader as it opens and reads: the loader is being stopped. */
    const SampleFileReader::ShouldStop loaderStopping { [this] { return thread.threadShouldExit(); } };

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

    /** Runs the sweeps on the message thread: soon after a holder let go of
        audio, and while a file waits for room. The loader asks for one
        through the async update, since timers belong to the message thread. */
    class Sweeper : public juce::Timer,
                    public juce::AsyncUpdater
    {
    public:
        explicit Sweeper (SampleCache& cacheToSweep) : cache (cacheToSweep) {}
        ~Sweeper() override { cancelPendingUpdate(); }

        /** Between sweeps while a file waits, loads or is still to be read
            into rows, and while holders only wait for voices to end. */
        static constexpr int settlingInterval = 100, waitingInterval = 1000;

    private:
        void timerCallback() override { cache.sweep(); }
        void handleAsyncUpdate() override { startTimer (settlingInterval); }

        SampleCache& cache;
    };

    LoaderThread thread { *this };
    std::set<int> failedIds;
    std::set<int> refusedAsNotText;                     // under lock; ids of paths that were not UTF-8
    std::map<int, juce::String> failureMessages;        // message thread, like failedIds
    std::atomic<juce::int64> memoryLimit { maxBytesHeld };
    juce::int64 bytesHeld = 0;                          // under lock

    /** Ids whose rows may not have been read into step records yet, so they
        are not released: requested since the last sweep, and requested
        before the sweep whose marker has not come yet. Under lock. */
    std::set<int> unsettled, awaitingMarker;
    bool markerPosted = false;                          // under lock

    /** Set by the loader when a file does not fit, with the bytes it needs,
        and cleared by the sweep that ends the wait; both under lock. No count
        of sweeps ends it: how many pass while a block or a message runs late
        depends on the machine. */
    bool roomWanted = false;
    juce::int64 roomWantedBytes = 0;
    bool currentJobWaits = false;                       // loader thread only
    bool currentJobHasWaited = false;                   // loader thread only

    juce::CriticalSection holdersLock;
    std::vector<Holder*> holders;                       // under holdersLock

    Sweeper sweeper { *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (SampleCache)
    JUCE_DECLARE_NON_COPYABLE (SampleCache)
};

} // namespace vxm

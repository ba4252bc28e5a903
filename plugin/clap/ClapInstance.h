#pragma once

#include "plugin/clap/ClapAbi.h"
#include "plugin/clap/ClapEditorHost.h"
#include "plugin/clap/ClapMainThreadDriver.h"
#include "plugin/clap/ClapParameters.h"
#include "plugin/clap/ClapPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <bitset>

namespace vxm::clap
{
/** A fixed-size hand-over between threads: one reader, one writer at a time. */
template <typename Item, int capacity>
class HandOver
{
public:
    bool push (const Item& item) noexcept
    {
        auto scope = fifo.write (1);
        if (scope.blockSize1 + scope.blockSize2 == 0)
            return false;
        items[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = item;
        return true;
    }

    template <typename Consumer>
    void popAll (Consumer&& consume)
    {
        const auto scope = fifo.read (fifo.getNumReady());
        for (int i = 0; i < scope.blockSize1; ++i)
            consume (items[(size_t) (scope.startIndex1 + i)]);
        for (int i = 0; i < scope.blockSize2; ++i)
            consume (items[(size_t) (scope.startIndex2 + i)]);
    }

    bool isEmpty() const noexcept { return fifo.getNumReady() == 0; }

private:
    juce::AbstractFifo fifo { capacity };
    std::array<Item, (size_t) capacity> items {};
};

/** One plug-in instance: the processor behind the CLAP instance vtable and its
    extensions. The processor is created in `init`, on the host's main thread,
    once JUCE has made that thread its message thread; the message loop turns from
    the host's first main-thread call after `init`, whichever it is. */
class Instance final : private juce::AudioProcessorListener
{
public:
    explicit Instance (const clap_host* host);
    ~Instance() override;

    const clap_plugin* getClapPlugin() const noexcept { return &plugin; }

    /** Whether the adapter created this processor (for the processor's own query). */
    static bool createdProcessor (const juce::AudioProcessor&);

private:
    friend struct Calls;  // the C entry points of the vtables

    //==============================================================================
    // clap_plugin
    bool init();
    void release();
    void destroy();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    clap_process_status process (const clap_process&);
    const void* getExtension (const char* id) const;
    void onMainThread();

    // Extensions
    uint32_t audioPortCount (bool isInput) const;
    bool audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info&) const;
    uint32_t notePortCount (bool isInput) const;
    bool notePortInfo (uint32_t index, bool isInput, clap_note_port_info&) const;

    bool parameterInfo (uint32_t index, clap_param_info&) const;
    bool parameterValue (clap_id, double&) const;
    bool parameterText (clap_id, double value, char* buffer, uint32_t capacity) const;
    bool parameterFromText (clap_id, const char* text, double&) const;
    void flushParameters (const clap_input_events*, const clap_output_events*);

    bool saveState (const clap_ostream&);
    bool loadState (const clap_istream&);

    uint32_t latency() const;
    uint32_t tail() const;
    void onTimer (clap_id);

    bool guiApiSupported (const char* api, bool floating) const;
    bool guiCreate (const char* api, bool floating);
    void guiDestroy();
    bool guiSetScale (double);
    bool guiGetSize (uint32_t& width, uint32_t& height) const;
    bool guiCanResize() const;
    bool guiResizeHints (clap_gui_resize_hints&) const;
    bool guiAdjustSize (uint32_t& width, uint32_t& height) const;
    bool guiSetSize (uint32_t width, uint32_t height);
    bool guiSetParent (const clap_window&);
    bool guiShow();
    bool guiHide();

    //==============================================================================
    // Events
    void sendPendingToHost (const clap_output_events*);
    void applyParameterEvent (const clap_event_param_value&, bool onAudioThread);
    void addNoteEvent (const clap_event_header&, uint32_t atSample);
    void noteOffMatching (int16_t channel, int16_t key, double velocity, uint32_t atSample);
    void trackMidiNote (const uint8_t* bytes);
    void renderPart (float* const* channels, uint32_t from, uint32_t to);
    void notifyListenersOfHostChanges();
    void doMainThreadWork();
    void enterMainThreadCall (const char* call);

    // juce::AudioProcessorListener: the editor's edits, and the processor's changes
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void queueForHost (uint16_t type, int index, float normalised);
    void requestHostFlush();

    //==============================================================================
    // Host services
    /** Only what a musician or the host's developer can act on goes to the
        host's log (errors, and a host breaking a rule): never normal work. */
    void log (clap_log_severity, const char* message) const;
    /** True unless the host's thread check says otherwise. */
    bool isHostMainThread() const;
    /** Only main-thread calls are checked. The audio-thread calls are not: a
        host exports on a render thread of its own, which its thread check need
        not call an audio thread, and that is no fault of the host's. */
    void expectMainThread (const char* call) const;

    template <typename Extension>
    const Extension* hostExtension (const char* id) const
    {
        return host->get_extension != nullptr ? static_cast<const Extension*> (host->get_extension (host, id)) : nullptr;
    }

    const clap_host* host;
    clap_plugin plugin {};

    const clap_host_thread_check* hostThreadCheck = nullptr;
    const clap_host_log* hostLog = nullptr;
    const clap_host_params* hostParams = nullptr;
    const clap_host_state* hostState = nullptr;
    const clap_host_gui* hostGui = nullptr;
    const clap_host_timer_support* hostTimerSupport = nullptr;

    std::unique_ptr<MainThreadDriver> mainThread;
    std::unique_ptr<juce::AudioProcessor> processor;
    ParameterTable parameters;
    PlayHead playHead;
    std::unique_ptr<EditorHost> editorHost;

    bool initialised = false;
    bool active = false;
    std::atomic<bool> processing { false };
    double activeSampleRate = 0.0;
    uint32_t maxFramesCount = 0;
    int latencyAtActivation = 0;

    // Audio thread data, sized in `activate`.
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> spareOutput;  // stands in for missing host channels
    std::bitset<16 * 128> heldNotes;       // channel * 128 + key, for wildcard note-offs

    /** Edits made in the plug-in (editor gestures and values), waiting for the next
        `process` or `flush` to reach the host. Written under `toHostWriteLock` by
        whichever thread the edit came from; read on the audio thread. */
    struct EditForHost
    {
        uint16_t type = 0;  // a CLAP param event type
        int index = 0;
        float normalised = 0.0f;
    };
    HandOver<EditForHost, 2048> editsForHost;
    juce::SpinLock toHostWriteLock;

    /** Values the host set on the audio thread, waiting for the main thread to tell
        the processor's listeners (the editor, the parameter tree) about them. */
    struct HostChange
    {
        int index = 0;
        float normalised = 0.0f;
    };
    HandOver<HostChange, 2048> hostChanges;
    std::atomic<bool> hostChangesOverflowed { false };

    /** Set while the host's own changes are being told to the listeners, so they
        are not sent back to the host as if the user had made them. Main thread. */
    bool echoingHostChanges = false;

    // Processor notifications for the host, carried to the main thread.
    std::atomic<bool> pendingRescanValues { false }, pendingRescanInfo { false },
        pendingMarkDirty { false }, pendingRestart { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (Instance)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Instance)
};
} // namespace vxm::clap

/*
 * Adapts one JUCE audio processor to the CLAP C interface: the host calls static functions, each
 * finds the instance behind plugin_data and forwards. init builds the processor and its parameter
 * table, activate allocates, and process splits a block at parameter and transport events and
 * renders the parts. Values set by the host on the audio thread wait in hostChanges until the main
 * thread tells the listeners; the processor's own edits wait in editsForHost until the next
 * process or flush. Other changes raise pending flags that doMainThreadWork reports. Teardown runs
 * in a fixed order, with the main-thread driver last.
 */
#include "plugin/clap/ClapInstance.h"

#include "plugin/PluginProcessor.h"
#include "plugin/clap/ClapEntry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

// JUCE's plug-in factory function, declared here so init can call it; the caller owns the
// processor it returns.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace vxm::clap
{
namespace
{
// Processors this adapter made, so the processor can learn its wrapper while it is
// constructed (the flag) and afterwards (the list).
std::mutex adapterProcessorsLock;
// Guarded by adapterProcessorsLock. The pointers are only compared, never followed, and the list
// owns nothing.
std::vector<const juce::AudioProcessor*> adapterProcessors;
// One flag per thread, so a processor that something else builds on another thread at the same
// moment is not taken for ours.
thread_local bool constructingProcessor = false;

// Set while this thread runs an audio-thread call, so edits made from inside
// processBlock never call host functions the audio thread may not call.
thread_local bool insideAudioCall = false;

// Marks the current thread for the length of a call and puts the earlier mark back on exit, so
// scopes can nest and an early return cannot leave the mark set.
struct AudioCallScope
{
    // The old value is saved in the initialiser, before the body overwrites it. Passing false is
    // meaningful too: flushParameters does so while inactive, and host requests stay allowed.
    explicit AudioCallScope (bool isAudio) : previous (insideAudioCall) { insideAudioCall = isAudio; }
    ~AudioCallScope() { insideAudioCall = previous; }
    bool previous;
};

// addNoteEvent compares incoming MIDI events with this id, so it must be the one notePortInfo
// reports.
constexpr uint32_t notePortId = 0;
constexpr uint32_t audioOutputPortId = 0;
// Reserved in activate so that process can add events without allocating until a part holds more
// than 32768 bytes of them.
constexpr size_t midiBytesReserved = 32 * 1024;
// The most bytes loadState asks for in one read; a longer state takes several rounds.
constexpr uint64_t stateChunkBytes = 64 * 1024;

// Trusts the size in the header before casting, so an event shorter than its type is not read past
// its end. The caller must already have matched the event type; a null result means the event is
// ignored.
template <typename Event>
const Event* eventAs (const clap_event_header& header)
{
    return header.size >= sizeof (Event) ? reinterpret_cast<const Event*> (&header) : nullptr;
}

// Scales 0 to 1 onto MIDI's 0 to 127 and clamps: 0.5 gives 63.5, which rounds to 64. The lowest
// value is 1 for note-ons, so a very soft 0.001 gives 1 and not 0, and 0 for note-offs.
uint8_t velocityByte (double velocity, int lowest)
{
    return (uint8_t) juce::jlimit (lowest, 127, (int) std::lround (velocity * 127.0));
}

/** A refusal's reason for the host's log, cut in its middle when long: a
    reason may name an element or attribute, and a document can give one a
    name of megabytes. Its start says what was refused, its end the limit. */
juce::String reasonForTheLog (const juce::String& reason)
{
    // A cut text is 200 + 1 + 200 = 401 characters long, so a reason of up to 401 is passed whole
    // and one of 402 is the first to be cut.
    constexpr int keptAtEachEnd = 200;
    if (reason.length() <= 2 * keptAtEachEnd + 1)
        return reason;

    return reason.substring (0, keptAtEachEnd) + juce::String::charToString ((juce::juce_wchar) 0x2026)
           + reason.substring (reason.length() - keptAtEachEnd);
}
} // namespace

//==============================================================================
// The C entry points: each finds its instance and forwards.

struct Calls
{
    // The constructor stores the instance in plugin_data, so this holds from construction until
    // destroy deletes the instance.
    static Instance& of (const clap_plugin* p) { return *static_cast<Instance*> (p->plugin_data); }

    static bool init (const clap_plugin* p) { return of (p).init(); }
    static void destroy (const clap_plugin* p) { of (p).destroy(); }
    static bool activate (const clap_plugin* p, double rate, uint32_t minFrames, uint32_t maxFrames) { return of (p).activate (rate, minFrames, maxFrames); }
    static void deactivate (const clap_plugin* p) { of (p).deactivate(); }
    static bool startProcessing (const clap_plugin* p) { return of (p).startProcessing(); }
    static void stopProcessing (const clap_plugin* p) { of (p).stopProcessing(); }
    static void reset (const clap_plugin* p) { of (p).reset(); }
    // Here and in the calls below, host pointers are tested before they become references, so the
    // Instance methods need no null tests of their own for them; a null gets the call's failure
    // answer.
    static clap_process_status process (const clap_plugin* p, const clap_process* data) { return data != nullptr ? of (p).process (*data) : CLAP_PROCESS_ERROR; }
    static const void* getExtension (const clap_plugin* p, const char* id) { return id != nullptr ? of (p).getExtension (id) : nullptr; }
    static void onMainThread (const clap_plugin* p) { of (p).onMainThread(); }

    static uint32_t audioPortCount (const clap_plugin* p, bool isInput) { return of (p).audioPortCount (isInput); }
    static bool audioPortGet (const clap_plugin* p, uint32_t index, bool isInput, clap_audio_port_info* info) { return info != nullptr && of (p).audioPortInfo (index, isInput, *info); }
    static uint32_t notePortCount (const clap_plugin* p, bool isInput) { return of (p).notePortCount (isInput); }
    static bool notePortGet (const clap_plugin* p, uint32_t index, bool isInput, clap_note_port_info* info) { return info != nullptr && of (p).notePortInfo (index, isInput, *info); }

    static uint32_t paramCount (const clap_plugin* p) { return of (p).parameters.size(); }
    static bool paramInfo (const clap_plugin* p, uint32_t index, clap_param_info* info) { return info != nullptr && of (p).parameterInfo (index, *info); }
    static bool paramValue (const clap_plugin* p, clap_id id, double* value) { return value != nullptr && of (p).parameterValue (id, *value); }
    // A capacity of 0 must stop here, because parameterText computes capacity - 1 in unsigned
    // arithmetic, which would wrap to 4294967295.
    static bool paramToText (const clap_plugin* p, clap_id id, double value, char* buffer, uint32_t capacity) { return buffer != nullptr && capacity > 0 && of (p).parameterText (id, value, buffer, capacity); }
    static bool paramFromText (const clap_plugin* p, clap_id id, const char* text, double* value) { return text != nullptr && value != nullptr && of (p).parameterFromText (id, text, *value); }
    static void paramFlush (const clap_plugin* p, const clap_input_events* in, const clap_output_events* out) { of (p).flushParameters (in, out); }

    static bool stateSave (const clap_plugin* p, const clap_ostream* stream) { return stream != nullptr && stream->write != nullptr && of (p).saveState (*stream); }
    static bool stateLoad (const clap_plugin* p, const clap_istream* stream) { return stream != nullptr && stream->read != nullptr && of (p).loadState (*stream); }

    static uint32_t latency (const clap_plugin* p) { return of (p).latency(); }
    static uint32_t tail (const clap_plugin* p) { return of (p).tail(); }
    static void onTimer (const clap_plugin* p, clap_id id) { of (p).onTimer (id); }

    static bool guiIsApiSupported (const clap_plugin* p, const char* api, bool floating) { return of (p).guiApiSupported (api, floating); }
    // The answer is the same for every instance, an embedded X11 window, so no instance is looked
    // up.
    static bool guiPreferredApi (const clap_plugin*, const char** api, bool* floating)
    {
        if (api == nullptr || floating == nullptr)
            return false;
        *api = CLAP_WINDOW_API_X11;
        *floating = false;
        return true;
    }
    static bool guiCreate (const clap_plugin* p, const char* api, bool floating) { return of (p).guiCreate (api, floating); }
    static void guiDestroy (const clap_plugin* p) { of (p).guiDestroy(); }
    static bool guiSetScale (const clap_plugin* p, double scale) { return of (p).guiSetScale (scale); }
    static bool guiGetSize (const clap_plugin* p, uint32_t* w, uint32_t* h) { return w != nullptr && h != nullptr && of (p).guiGetSize (*w, *h); }
    static bool guiCanResize (const clap_plugin* p) { return of (p).guiCanResize(); }
    static bool guiResizeHints (const clap_plugin* p, clap_gui_resize_hints* hints) { return hints != nullptr && of (p).guiResizeHints (*hints); }
    static bool guiAdjustSize (const clap_plugin* p, uint32_t* w, uint32_t* h) { return w != nullptr && h != nullptr && of (p).guiAdjustSize (*w, *h); }
    static bool guiSetSize (const clap_plugin* p, uint32_t w, uint32_t h) { return of (p).guiSetSize (w, h); }
    static bool guiSetParent (const clap_plugin* p, const clap_window* window) { return window != nullptr && of (p).guiSetParent (*window); }
    static bool guiSetTransient (const clap_plugin*, const clap_window*) { return false; }  // embedded only
    static void guiSuggestTitle (const clap_plugin*, const char*) {}
    static bool guiShow (const clap_plugin* p) { return of (p).guiShow(); }
    static bool guiHide (const clap_plugin* p) { return of (p).guiHide(); }

    // getExtension hands out the addresses of these tables. They are static, so the pointers stay
    // good after the call, and instances can share them because every function receives its
    // clap_plugin.
    static constexpr clap_plugin_audio_ports audioPorts { audioPortCount, audioPortGet };
    static constexpr clap_plugin_note_ports notePorts { notePortCount, notePortGet };
    static constexpr clap_plugin_params params { paramCount, paramInfo, paramValue, paramToText, paramFromText, paramFlush };
    static constexpr clap_plugin_state state { stateSave, stateLoad };
    static constexpr clap_plugin_latency latencyExtension { latency };
    static constexpr clap_plugin_tail tailExtension { tail };
    static constexpr clap_plugin_timer_support timerSupport { onTimer };
    // The entries are positional and must follow the order of the CLAP struct. guiShow and guiHide
    // have the same signature, as do guiGetSize and guiAdjustSize, so swapping such a pair would
    // still compile.
    static constexpr clap_plugin_gui gui { guiIsApiSupported, guiPreferredApi, guiCreate, guiDestroy, guiSetScale,
                                           guiGetSize, guiCanResize, guiResizeHints, guiAdjustSize, guiSetSize,
                                           guiSetParent, guiSetTransient, guiSuggestTitle, guiShow, guiHide };
};

//==============================================================================
Instance::Instance (const clap_host* hostToUse) : host (hostToUse)
{
    // Construction only fills in the function table. Host extensions and the processor wait for
    // init, since CLAP does not let a plug-in query the host before then.
    plugin.desc = &pluginDescriptor();
    plugin.plugin_data = this;
    plugin.init = Calls::init;
    plugin.destroy = Calls::destroy;
    plugin.activate = Calls::activate;
    plugin.deactivate = Calls::deactivate;
    plugin.start_processing = Calls::startProcessing;
    plugin.stop_processing = Calls::stopProcessing;
    plugin.reset = Calls::reset;
    plugin.process = Calls::process;
    plugin.get_extension = Calls::getExtension;
    plugin.on_main_thread = Calls::onMainThread;
}

// Does no ordered teardown itself; destroy runs release first.
Instance::~Instance() = default;

// Lets a processor find out whether this adapter made it, both inside its own constructor and
// later.
bool Instance::createdProcessor (const juce::AudioProcessor& candidate)
{
    // init sets the wrapper type to Undefined for the processors it makes, so any other type means
    // a different wrapper made this one.
    if (candidate.wrapperType != juce::AudioProcessor::wrapperType_Undefined)
        return false;

    // During construction init does not have the address yet and the list cannot contain it, so
    // the flag on this thread answers instead.
    if (constructingProcessor)
        return true;

    // Instances may be created and destroyed while another asks, so the search holds the same lock
    // as the changes to the list.
    const std::lock_guard<std::mutex> lock (adapterProcessorsLock);
    return std::find (adapterProcessors.begin(), adapterProcessors.end(), &candidate) != adapterProcessors.end();
}

//==============================================================================
bool Instance::init()
{
    // A repeated init reports success without building a second processor or adding the listener
    // twice.
    if (initialised)
        return true;

    // Host extensions may be asked for from here on, not earlier.
    hostThreadCheck = hostExtension<clap_host_thread_check> (CLAP_EXT_THREAD_CHECK);
    // A host may lack any of these extensions, so the code below tests the pointer and the
    // function in it before each call.
    hostLog = hostExtension<clap_host_log> (CLAP_EXT_LOG);
    hostParams = hostExtension<clap_host_params> (CLAP_EXT_PARAMS);
    hostState = hostExtension<clap_host_state> (CLAP_EXT_STATE);
    hostGui = hostExtension<clap_host_gui> (CLAP_EXT_GUI);
    hostTimerSupport = hostExtension<clap_host_timer_support> (CLAP_EXT_TIMER_SUPPORT);
    // Comes after the thread-check and log extensions are fetched, because it needs both; without
    // the first, every thread counts as the main one.
    expectMainThread ("init");

    // Made before the processor and, in release, destroyed after it. The callback captures this,
    // so the driver must not outlive the instance.
    mainThread = std::make_unique<MainThreadDriver> (*host, hostTimerSupport, [this] { doMainThreadWork(); });

    {
        // The setter restores the flag when the block ends, also if the constructor throws, so the
        // flag covers the factory call and nothing more.
        const juce::ScopedValueSetter<bool> constructing (constructingProcessor, true);
        // Must come right before the factory call, since JUCE applies it to the next processor
        // constructed on this thread. createdProcessor relies on this type.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor.reset (createPluginFilter());
    }

    if (processor == nullptr)
    {
        log (CLAP_LOG_ERROR, "the processor could not be created");
        // No processor, listener or list entry exists yet, so dropping the driver is all the
        // undoing needed here.
        mainThread.reset();
        return false;
    }

    {
        const std::lock_guard<std::mutex> lock (adapterProcessorsLock);
        // From here on the list answers createdProcessor, as the constructing flag has already
        // been restored.
        adapterProcessors.push_back (processor.get());
    }

    // What the audio ports promise: no inputs, one stereo main output.
    juce::AudioProcessor::BusesLayout layout;
    // JUCE expects a layout with one entry for each bus the processor has, so unwanted buses are
    // listed as disabled and not left out. A processor with one input and two outputs gets
    // disabled inputs, then stereo and disabled.
    for (int bus = 0; bus < processor->getBusCount (true); ++bus)
        layout.inputBuses.add (juce::AudioChannelSet::disabled());
    for (int bus = 0; bus < processor->getBusCount (false); ++bus)
        layout.outputBuses.add (bus == 0 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled());

    // The bus count is tested by itself because a processor without outputs would be given an
    // empty output list, which it could accept.
    if (processor->getBusCount (false) == 0 || ! processor->setBusesLayout (layout))
    {
        log (CLAP_LOG_ERROR, "the processor refuses a stereo main output");
        release();  // the host destroys the instance itself after a failed init
        return false;
    }

    // The play head is a member of this instance, so release takes it away from the processor
    // again.
    processor->setPlayHead (&playHead);
    parameters.build (*processor);
    // Added once the table is built, because queueForHost looks each changed index up there.
    // Changes made during construction are therefore not sent to the host as edits.
    processor->addListener (this);

    // The loop starts turning from the host's first main-thread call after this.
    mainThread->askForCallback();

    // The first posted message to run checks where the loop turns: off the
    // host's main thread the editor and the host would touch the plug-in at once.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<Instance> (this)]
    {
        // The message can run after the instance is destroyed; the weak reference is then null and
        // nothing happens.
        if (auto* self = weak.get(); self != nullptr && ! self->isHostMainThread())
            self->log (CLAP_LOG_PLUGIN_MISBEHAVING, "message loop running off the host's main thread");
    });

    // Set only after every step has succeeded, since enterMainThreadCall starts the loop only on
    // an initialised instance.
    initialised = true;
    return true;
}

// The host's last call for this instance. After a failed init release has already run, and running
// it again does no harm because it tests what is left.
void Instance::destroy()
{
    expectMainThread ("destroy");
    release();
    // No member may be touched after this line.
    delete this;
}

// Takes down whatever exists, so it serves a half-finished init as well as a full instance. The
// order below matters.
void Instance::release()
{
    // deactivate calls releaseResources on the processor, so it has to run while the processor
    // still exists.
    if (active)
        deactivate();

    // JUCE requires an editor to be gone before its processor is deleted.
    editorHost.reset();

    if (processor != nullptr)
    {
        // After this, the processor's changes no longer reach the edit queue or ask the driver for
        // a callback.
        processor->removeListener (this);
        processor->setPlayHead (nullptr);
    }

    // Stopping and destroying the driver are separate steps with the processor's deletion between
    // them: the loop ends while the processor is still whole, yet JUCE is still there for its
    // destructor.
    if (mainThread != nullptr)
        mainThread->stop();

    if (processor != nullptr)
    {
        {
            const std::lock_guard<std::mutex> lock (adapterProcessorsLock);
            adapterProcessors.erase (std::remove (adapterProcessors.begin(), adapterProcessors.end(), processor.get()),
                                     adapterProcessors.end());
        }
        // The entry was removed first, so createdProcessor cannot match a new object that happens
        // to be given the same address.
        processor.reset();
    }

    // Last, so JUCE outlives everything that used it.
    mainThread.reset();
    initialised = false;
}

// Does the allocating for the audio thread in advance. A refused call changes nothing in the
// processor or the buffers.
bool Instance::activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames)
{
    enterMainThreadCall ("activate");

    // The rate is tested as not greater than 0 so that NaN is refused too; a test for less than or
    // equal to 0 would let it through. The frame count must fit an int, which is what JUCE takes.
    if (processor == nullptr || active || ! (sampleRate > 0.0) || maxFrames == 0
        || maxFrames > (uint32_t) std::numeric_limits<int>::max() || minFrames > maxFrames)
        return false;

    // renderPart passes float buffers, so single precision is chosen before prepareToPlay, and the
    // rate and block size are set first so the processor can already query them there.
    processor->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    processor->setRateAndBufferSizeDetails (sampleRate, (int) maxFrames);
    processor->prepareToPlay (sampleRate, (int) maxFrames);

    midi.ensureSize (midiBytesReserved);
    midi.clear();
    // Two channels of the largest block, enough to stand in for any output channel the host leaves
    // out. The last argument keeps an existing allocation when it is already large enough.
    spareOutput.setSize (2, (int) maxFrames, false, false, true);
    heldNotes.reset();
    playHead.prepare (sampleRate);

    activeSampleRate = sampleRate;
    maxFramesCount = maxFrames;
    // Read after prepareToPlay, where a processor may set its latency. doMainThreadWork compares
    // against it: if this is 64, a later report of 64 asks for nothing, while 128 asks for a
    // restart.
    latencyAtActivation = processor->getLatencySamples();
    // Raised last, so process and reset refuse to work until everything above is ready.
    active = true;
    return true;
}

// Does nothing when already inactive, so release can follow a deactivate by the host.
void Instance::deactivate()
{
    expectMainThread ("deactivate");

    if (! active)
        return;

    // Both flags drop before the processor gives up its resources, so process, which tests active,
    // cannot accept a block afterwards.
    processing = false;
    active = false;
    processor->releaseResources();
}

// Needs no preparation, as activate did it all. process goes by active and not by the flag set
// here.
bool Instance::startProcessing()
{
    if (! active)
        return false;

    processing = true;
    return true;
}

void Instance::stopProcessing()
{
    processing = false;
}

void Instance::reset()
{
    if (! active)
        return;

    processor->reset();
    // Forgotten along with the processor's own state, so a later wildcard note-off sends nothing
    // for notes from before the reset.
    heldNotes.reset();
    midi.clear();
}

//==============================================================================
clap_process_status Instance::process (const clap_process& data)
{
    if (! active || processor == nullptr)
        return CLAP_PROCESS_ERROR;

    // Covers the whole call. An edit the processor makes while rendering is queued without a
    // request to the host and leaves with a later block or flush, since this block's edits are
    // sent just below.
    const AudioCallScope audioCall (true);
    const auto frames = data.frames_count;

    // The plug-in's own edits go out first, stamped at the block start.
    sendPendingToHost (data.out_events);

    // Tested after the pending edits are sent, so those still go out. A longer block would run
    // past the end of spareOutput and past what the processor was prepared for.
    if (frames > maxFramesCount)
        return CLAP_PROCESS_ERROR;

    // Channels to render into: the host's main output, or spare buffers for any
    // channel it did not give.
    float* channels[2] = { spareOutput.getWritePointer (0), spareOutput.getWritePointer (1) };
    uint32_t hostChannels = 0;

    // Each of the two channels is replaced separately. On a mono port the left goes to the host's
    // buffer, while the right is rendered into spareOutput and dropped; with no output port both
    // are.
    if (data.audio_outputs_count > 0 && data.audio_outputs != nullptr && data.audio_outputs[0].data32 != nullptr)
    {
        auto& main = data.audio_outputs[0];
        hostChannels = main.channel_count;
        for (uint32_t channel = 0; channel < std::min<uint32_t> (hostChannels, 2); ++channel)
            if (main.data32[channel] != nullptr)
                channels[channel] = main.data32[channel];
    }

    // Opens the block for the play head; every renderPart call lies between this and endBlock.
    playHead.beginBlock (data.transport);
    midi.clear();

    // Parameter values and transport changes take effect at their own sample, so
    // the block renders in parts between them; notes keep their offsets within a part.
    uint32_t partStart = 0;
    const auto* in = data.in_events;
    // A missing or incomplete event list counts as no events, and the block is then rendered as
    // one part.
    const auto eventCount = in != nullptr && in->size != nullptr && in->get != nullptr ? in->size (in) : 0;

    // A block of 0 frames reads no events, because frames - 1 below would wrap around.
    for (uint32_t i = 0; i < eventCount && frames > 0; ++i)
    {
        const auto* header = in->get (in, i);
        // Type numbers have the meanings below only in CLAP's core space; the same number in
        // another space is a different event.
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID)
            continue;

        // Keeps the time inside the block and never before the current part. With 512 frames and a
        // part starting at 100, a time of 60 becomes 100 and a time of 600 becomes 511.
        const auto at = std::max (partStart, std::min (header->time, frames - 1));

        switch (header->type)
        {
            case CLAP_EVENT_PARAM_VALUE:
                if (auto* event = eventAs<clap_event_param_value> (*header))
                {
                    // The samples before the event are rendered with the old value, then the new
                    // one is applied. With 512 frames and a change at 100, the parts are 0 to 100
                    // and 100 to 512, and a note at 150 enters the second at offset 50. A second
                    // change at 100 makes an empty part, which renderPart skips.
                    renderPart (channels, partStart, at);
                    partStart = at;
                    applyParameterEvent (*event, true);
                }
                break;

            case CLAP_EVENT_TRANSPORT:
                if (auto* event = eventAs<clap_event_transport> (*header))
                {
                    // Rendered before the change so that the earlier samples still see the old
                    // tempo and position.
                    renderPart (channels, partStart, at);
                    partStart = at;
                    playHead.changeTransport (*event, at);
                }
                break;

            default:
                addNoteEvent (*header, at - partStart);
                break;
        }
    }

    // Renders what follows the last split, or the whole block if there was none.
    renderPart (channels, partStart, frames);
    playHead.endBlock();

    // Every channel the host gave beyond ours, and every other output port, is silent.
    for (uint32_t port = 0; port < data.audio_outputs_count && data.audio_outputs != nullptr; ++port)
    {
        auto& buffer = data.audio_outputs[port];
        // Tells the host that no channel is marked as constant, including those cleared below.
        buffer.constant_mask = 0;
        if (buffer.data32 == nullptr)
            continue;
        // The main port starts at channel 2, since the first two were rendered into; every other
        // port starts at 0.
        for (uint32_t channel = port == 0 ? 2 : 0; channel < buffer.channel_count; ++channel)
            if (buffer.data32[channel] != nullptr)
                juce::FloatVectorOperations::clear (buffer.data32[channel], (int) frames);
    }

    // The new values already apply to the sound, but the listeners must hear of them on the main
    // thread. The flag is tested too, as an overflow has its own work to do there.
    if (! hostChanges.isEmpty() || hostChangesOverflowed)
        mainThread->askForCallback();

    // Asks to be called again even when the output is silent; the tail is reported separately.
    return CLAP_PROCESS_CONTINUE;
}

// Renders the samples from the first position up to, but not including, the second, with the notes
// gathered so far.
void Instance::renderPart (float* const* channels, uint32_t from, uint32_t to)
{
    // Returns before the MIDI buffer is cleared, so notes already gathered at this sample stay for
    // the next part that has samples.
    if (to <= from)
        return;

    playHead.setPartStart (from);

    // The buffer refers to the channels' own memory at the part's start, so nothing is copied and
    // the output lands in place.
    float* part[2] = { channels[0] + from, channels[1] + from };
    juce::AudioBuffer<float> buffer (part, 2, (int) (to - from));

    // Never wait for the processor's lock here: a suspended processor is silent.
    const juce::ScopedTryLock lock (processor->getCallbackLock());

    // Both tests are needed, as the lock may be free while the processor is suspended. The other
    // branch clears the samples because the host's buffer may hold old data.
    if (lock.isLocked() && ! processor->isSuspended())
        processor->processBlock (buffer, midi);
    else
        buffer.clear();

    // Empties the buffer even after a skipped render. Otherwise the next part would play the same
    // notes again, or see events the processor wrote there.
    midi.clear();
}

// Turns one event into MIDI for the part being gathered and keeps heldNotes in step with it. The
// position counts from the start of the part.
void Instance::addNoteEvent (const clap_event_header& header, uint32_t atSample)
{
    const auto sample = (int) atSample;

    switch (header.type)
    {
        case CLAP_EVENT_NOTE_ON:
            if (auto* note = eventAs<clap_event_note> (header))
            {
                // A port of -1 is accepted as any port, but a channel or key of -1 is refused: a
                // wildcard cannot say which note to start.
                if (note->port_index > 0 || ! juce::isPositiveAndBelow (note->channel, 16) || ! juce::isPositiveAndBelow (note->key, 128))
                    return;

                // A CLAP note-on at velocity 0 is still a note-on; MIDI would read a note-off.
                midi.addEvent (juce::MidiMessage::noteOn (note->channel + 1, note->key, velocityByte (note->velocity, 1)), sample);
                // Each channel and key has its own slot: channel 1, key 60 is slot 1 * 128 + 60 =
                // 188. The table counts channels from 0, while the JUCE message above counts from
                // 1.
                heldNotes.set ((size_t) (note->channel * 128 + note->key));
            }
            return;

        case CLAP_EVENT_NOTE_OFF:
        case CLAP_EVENT_NOTE_CHOKE:
            // A choke has no MIDI form; ending the note is the nearest the processor understands.
            if (auto* note = eventAs<clap_event_note> (header))
                if (note->port_index <= 0)
                    noteOffMatching (note->channel, note->key, header.type == CLAP_EVENT_NOTE_OFF ? note->velocity : 0.0, atSample);
            return;

        case CLAP_EVENT_MIDI:
            if (auto* event = eventAs<clap_event_midi> (header))
            {
                // A first byte below 0x80 is no status byte. 0xf0 and 0xf7 frame a
                // system-exclusive message, whose length varies and which has its own event type.
                const auto status = event->data[0];
                if (event->port_index != notePortId || status < 0x80 || status == 0xf0 || status == 0xf7)
                    return;

                // The event has a fixed array of bytes, but the message may be shorter: a note-on,
                // 0x90, uses 3 and a program change, 0xc0, uses 2.
                const auto length = juce::MidiMessage::getMessageLengthFromFirstByte (status);
                midi.addEvent (event->data, length, sample);
                // Lets a CLAP wildcard note-off also find notes that were started by raw MIDI.
                trackMidiNote (event->data);
            }
            return;

        // Passed on whole if it starts with 0xf0 and has at least one more byte; the size limit
        // keeps the cast to int valid.
        case CLAP_EVENT_MIDI_SYSEX:
            if (auto* event = eventAs<clap_event_midi_sysex> (header))
                if (event->port_index == notePortId && event->buffer != nullptr && event->size > 1 && event->buffer[0] == 0xf0
                    && event->size < (uint32_t) std::numeric_limits<int>::max())
                    midi.addEvent (event->buffer, (int) event->size, sample);
            return;

        default:
            return;  // expressions, modulation, MIDI 2 and unknown types are not used
    }
}

// Sends a note-off for each matching note. With keys 60 held on channels 0 and 3, a channel of -1
// and a key of 60 sends two, on JUCE's channels 1 and 4.
void Instance::noteOffMatching (int16_t channel, int16_t key, double velocity, uint32_t atSample)
{
    // -1 in the channel or key matches every held note there.
    const auto offVelocity = velocityByte (velocity, 0);

    for (int c = 0; c < 16; ++c)
    {
        if (channel >= 0 && channel != c)
            continue;

        for (int k = 0; k < 128; ++k)
        {
            if (key >= 0 && key != k)
                continue;

            const auto slot = (size_t) (c * 128 + k);
            // A note named by both channel and key gets its note-off even if the table does not
            // list it. A wildcard reaches held notes only, or a double -1 would send 16 * 128 =
            // 2048 messages.
            const auto addressed = channel >= 0 && key >= 0;

            if (heldNotes.test (slot) || addressed)
            {
                midi.addEvent (juce::MidiMessage::noteOff (c + 1, k, offVelocity), (int) atSample);
                heldNotes.reset (slot);
            }
        }
    }
}

// Follows raw MIDI so that heldNotes covers both kinds of note event.
void Instance::trackMidiNote (const uint8_t* bytes)
{
    // The status byte holds the type in its upper half and the channel in its lower: 0x93 is a
    // note-on, 0x90, on channel 3. System messages give 0xf0, which matches no branch.
    const auto type = bytes[0] & 0xf0;
    const auto channel = bytes[0] & 0x0f;
    // The mask keeps the key below 128, so the slot stays within its channel.
    const auto key = bytes[1] & 0x7f;

    // A MIDI note-on with velocity 0 means note-off, so it falls through to the second branch.
    // Controllers 120 and 123, all sound off and all notes off, empty the whole channel.
    if (type == 0x90 && bytes[2] > 0)
        heldNotes.set ((size_t) (channel * 128 + key));
    else if (type == 0x80 || type == 0x90)
        heldNotes.reset ((size_t) (channel * 128 + key));
    else if (type == 0xb0 && (bytes[1] == 120 || bytes[1] == 123))
        for (int k = 0; k < 128; ++k)
            heldNotes.reset ((size_t) (channel * 128 + k));
}

//==============================================================================
void Instance::applyParameterEvent (const clap_event_param_value& event, bool onAudioThread)
{
    // The id and the cookie both go to the lookup; an event for an unknown parameter is ignored.
    auto* entry = parameters.find (event.param_id, event.cookie);
    if (entry == nullptr)
        return;

    auto& parameter = *entry->parameter;
    // The host speaks in plain values and JUCE parameters in normalised ones, so each value is
    // converted at this border.
    const auto normalised = parameters.toNormalised (*entry, event.value);

    // Repeating the present value, as automation often does, costs no hand-over and no listener
    // call.
    if (parameter.getValue() == normalised)
        return;

    // setValue does not notify listeners by itself, so the sound changes at once while the
    // notification takes one of the two ways below.
    parameter.setValue (normalised);

    if (onAudioThread)
    {
        // When the queue is full the value is already in the parameter; only its notification is
        // lost, and the flag makes the main thread make up for that.
        if (! hostChanges.push ({ parameter.getParameterIndex(), normalised }))
            hostChangesOverflowed = true;
        return;
    }

    // This instance is itself among the listeners. The flag makes audioProcessorParameterChanged
    // ignore the call, so the host's value is not sent back as an edit.
    const juce::ScopedValueSetter<bool> echo (echoingHostChanges, true);
    parameter.sendValueChangedMessageToListeners (normalised);
}

// The main-thread end of hostChanges, run from doMainThreadWork and before a save. Queued changes
// go first; after an overflow every parameter's present value follows, so the listeners end on
// current values.
void Instance::notifyListenersOfHostChanges()
{
    const juce::ScopedValueSetter<bool> echo (echoingHostChanges, true);

    hostChanges.popAll ([this] (const HostChange& change)
    {
        if (auto* entry = parameters.atIndex ((uint32_t) change.index))
            entry->parameter->sendValueChangedMessageToListeners (change.normalised);
    });

    // Some changes did not fit the hand-over: bring every listener up to date.
    if (hostChangesOverflowed.exchange (false))
        for (uint32_t i = 0; i < parameters.size(); ++i)
            if (auto* entry = parameters.atIndex (i))
                entry->parameter->sendValueChangedMessageToListeners (entry->parameter->getValue());
}

// Empties editsForHost into the host's output list. Both process and flushParameters call it
// before they read the host's events.
void Instance::sendPendingToHost (const clap_output_events* out)
{
    editsForHost.popAll ([this, out] (const EditForHost& edit)
    {
        auto* entry = parameters.atIndex ((uint32_t) edit.index);
        if (entry == nullptr || out == nullptr || out->try_push == nullptr)
            return;

        if (edit.type == CLAP_EVENT_PARAM_VALUE)
        {
            clap_event_param_value event {};
            // The fields are size, time, space, type and flags. Time 0 places the edit at the
            // start of the block.
            event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            event.param_id = entry->id;
            // The host may return the cookie in its own events, where applyParameterEvent hands it
            // to the lookup.
            event.cookie = const_cast<ParameterTable::Entry*> (entry);
            // A -1 in these four fields addresses the parameter as a whole and not a single note
            // or voice.
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = parameters.toPlain (*entry, edit.normalised);
            out->try_push (out, &event.header);
        }
        else
        {
            // A gesture has no value; the queued type already says whether it begins or ends.
            clap_event_param_gesture event {};
            event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, edit.type, 0 };
            event.param_id = entry->id;
            out->try_push (out, &event.header);
        }
    });
}

// Exchanges parameter values without rendering, so values apply at once and their event times are
// not used.
void Instance::flushParameters (const clap_input_events* in, const clap_output_events* out)
{
    if (processor == nullptr)
        return;

    // While active this is an audio-thread call; otherwise a main-thread one.
    const AudioCallScope audioCall (active);

    sendPendingToHost (out);

    const auto eventCount = in != nullptr && in->size != nullptr && in->get != nullptr ? in->size (in) : 0;
    for (uint32_t i = 0; i < eventCount; ++i)
    {
        const auto* header = in->get (in, i);
        if (header != nullptr && header->space_id == CLAP_CORE_EVENT_SPACE_ID && header->type == CLAP_EVENT_PARAM_VALUE)
            if (auto* event = eventAs<clap_event_param_value> (*header))
                applyParameterEvent (*event, active);
    }

    // While inactive, applyParameterEvent has already told the listeners directly, so only the
    // active case leaves work for the main thread.
    if (active && (! hostChanges.isEmpty() || hostChangesOverflowed))
        mainThread->askForCallback();
}

//==============================================================================
void Instance::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    // The echo flag counts only on the message thread. An edit the processor makes on the audio
    // thread during a notification is a real one and must still reach the host.
    if (juce::MessageManager::existsAndIsCurrentThread() && echoingHostChanges)
        return;

    queueForHost (CLAP_EVENT_PARAM_VALUE, index, newValue);
}

void Instance::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    // The value is a filler, as sendPendingToHost does not read it for gestures.
    queueForHost (CLAP_EVENT_PARAM_GESTURE_BEGIN, index, 0.0f);
}

void Instance::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    queueForHost (CLAP_EVENT_PARAM_GESTURE_END, index, 0.0f);
}

// Takes edits and gestures from whichever thread the processor reports them on.
void Instance::queueForHost (uint16_t type, int index, float normalised)
{
    // A negative index turns into a very large one in the cast, so it is looked up like any other
    // unknown index.
    if (parameters.atIndex ((uint32_t) index) == nullptr)
        return;

    {
        // The audio thread and the message thread may both push, so writers take turns. The inner
        // block frees the lock before the host is called.
        const juce::SpinLock::ScopedLockType lock (toHostWriteLock);
        if (! editsForHost.push ({ type, index, normalised }))
            return;  // the host has not collected edits for a long time; drop this one
    }

    requestHostFlush();
}

void Instance::requestHostFlush()
{
    // The audio thread may not ask; its edits go out with the next block anyway.
    if (! insideAudioCall && hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (host);
}

// Only raises flags, as the call can come from a thread that may not call the host;
// doMainThreadWork does the reporting.
void Instance::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // Becomes true only if a flag goes from clear to set, so repeated changes cause one callback
    // until it has run.
    auto any = false;

    if (details.parameterInfoChanged)
        any = ! pendingRescanInfo.exchange (true);
    // The exchange stands before the or on purpose: with the operands swapped, a true left side
    // would skip it and the flag would stay clear.
    if (details.programChanged)
        any = ! pendingRescanValues.exchange (true) || any;
    if (details.nonParameterStateChanged)
        any = ! pendingMarkDirty.exchange (true) || any;
    if (details.latencyChanged)
        any = ! pendingRestart.exchange (true) || any;

    if (any && mainThread != nullptr)
        mainThread->askForCallback();
}

void Instance::onMainThread()
{
    expectMainThread ("on_main_thread");

    if (mainThread != nullptr)
        mainThread->onMainThread();
}

void Instance::onTimer (clap_id timerId)
{
    expectMainThread ("on_timer");

    if (mainThread != nullptr)
        mainThread->onTimer (timerId);
}

// For main-thread calls that may also start the message loop: activate, saveState and loadState.
// Being off the main thread is logged but does not stop the call.
void Instance::enterMainThreadCall (const char* call)
{
    expectMainThread (call);

    // Any main-thread call the host makes starts the loop, on the main thread only.
    if (initialised && isHostMainThread() && mainThread != nullptr)
        mainThread->start();
}

// The driver's callback. Each flag is cleared before its report, so a change that arrives
// meanwhile sets it again and is not lost.
void Instance::doMainThreadWork()
{
    if (processor == nullptr)
        return;

    // Comes first, so listeners know the host's values before the host is asked to read anything
    // again.
    notifyListenersOfHostChanges();

    // Both kinds of change are merged into a single rescan; changed information also covers values
    // and texts.
    clap_param_rescan_flags rescan = 0;
    if (pendingRescanInfo.exchange (false))
        rescan |= CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT | CLAP_PARAM_RESCAN_INFO;
    if (pendingRescanValues.exchange (false))
        rescan |= CLAP_PARAM_RESCAN_VALUES;
    if (rescan != 0 && hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, rescan);

    if (pendingMarkDirty.exchange (false) && hostState != nullptr && hostState->mark_dirty != nullptr)
        hostState->mark_dirty (host);

    // A new latency can only be reported by activating again.
    if (pendingRestart.exchange (false) && active && processor->getLatencySamples() != latencyAtActivation)
        host->request_restart (host);
}

//==============================================================================
const void* Instance::getExtension (const char* id) const
{
    // Compares the characters, as the host's string has a different address from the constant
    // here.
    const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };

    if (is (CLAP_EXT_AUDIO_PORTS))   return &Calls::audioPorts;
    if (is (CLAP_EXT_NOTE_PORTS))    return &Calls::notePorts;
    if (is (CLAP_EXT_PARAMS))        return &Calls::params;
    if (is (CLAP_EXT_STATE))         return &Calls::state;
    if (is (CLAP_EXT_LATENCY))       return &Calls::latencyExtension;
    if (is (CLAP_EXT_TAIL))          return &Calls::tailExtension;
    if (is (CLAP_EXT_TIMER_SUPPORT)) return &Calls::timerSupport;
    // Without an editor the GUI extension is reported as unsupported, and the host need not try to
    // open one.
    if (is (CLAP_EXT_GUI) && processor != nullptr && processor->hasEditor())
        return &Calls::gui;

    return nullptr;
}

uint32_t Instance::audioPortCount (bool isInput) const
{
    return isInput || processor == nullptr ? 0 : 1;
}

bool Instance::audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info& info) const
{
    expectMainThread ("audio_ports.get");

    if (isInput || index != 0 || processor == nullptr)
        return false;

    // Zeroed first, so fields not set below do not keep the host's old bytes.
    info = {};
    info.id = audioOutputPortId;
    auto* bus = processor->getBus (false, 0);
    copyText (bus != nullptr ? bus->getName() : juce::String ("Output"), info.name, sizeof (info.name));
    info.flags = CLAP_AUDIO_PORT_IS_MAIN;
    // Matches the stereo main output that init demanded from the processor.
    info.channel_count = 2;
    info.port_type = CLAP_PORT_STEREO;
    // There is no input port to share a buffer with, so no in-place pair exists.
    info.in_place_pair = CLAP_INVALID_ID;
    return true;
}

uint32_t Instance::notePortCount (bool isInput) const
{
    return isInput && processor != nullptr && processor->acceptsMidi() ? 1 : 0;
}

bool Instance::notePortInfo (uint32_t index, bool isInput, clap_note_port_info& info) const
{
    expectMainThread ("note_ports.get");

    // Also refuses output ports, since their count is 0 and every index is then too large.
    if (index >= notePortCount (isInput))
        return false;

    info = {};
    info.id = notePortId;
    // addNoteEvent handles both dialects. CLAP's own is preferred because only it can carry
    // wildcards and chokes.
    info.supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    info.preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
    copyText ("Notes", info.name, sizeof (info.name));
    return true;
}

bool Instance::parameterInfo (uint32_t index, clap_param_info& info) const
{
    expectMainThread ("params.get_info");

    auto* entry = parameters.atIndex (index);
    if (entry == nullptr)
        return false;

    parameters.fillInfo (*entry, *processor, info);
    return true;
}

bool Instance::parameterValue (clap_id id, double& value) const
{
    auto* entry = parameters.find (id);
    if (entry == nullptr)
        return false;

    // Reads the live parameter, so a value applied on the audio thread shows here before the
    // listeners have heard of it.
    value = parameters.toPlain (*entry, entry->parameter->getValue());
    return true;
}

bool Instance::parameterText (clap_id id, double value, char* buffer, uint32_t capacity) const
{
    expectMainThread ("params.value_to_text");

    auto* entry = parameters.find (id);
    if (entry == nullptr || ! std::isfinite (value))
        return false;

    // One byte is kept for the terminator, so a capacity of 256 allows 255 characters; the ceiling
    // of 1024 keeps the cast to int harmless.
    const auto text = entry->parameter->getText (parameters.toNormalised (*entry, value), (int) std::min<uint32_t> (capacity - 1, 1024));
    copyText (text, buffer, capacity);
    return true;
}

bool Instance::parameterFromText (clap_id id, const char* text, double& value) const
{
    expectMainThread ("params.text_to_value");

    auto* entry = parameters.find (id);
    if (entry == nullptr)
        return false;

    // CLAP asks for false on text that reads as no value; the host then keeps its own.
    const auto typed = juce::String::fromUTF8 (text).trim();
    // Asked first because getValueForText returns a number for any text and cannot report that it
    // understood nothing.
    if (! readsText (*entry->parameter, typed))
        return false;

    const auto normalised = entry->parameter->getValueForText (typed);
    if (! std::isfinite (normalised))
        return false;

    value = parameters.toPlain (*entry, normalised);
    return true;
}

//==============================================================================
bool Instance::saveState (const clap_ostream& stream)
{
    enterMainThreadCall ("state.save");

    if (processor == nullptr)
        return false;

    // Values the host set since the last main-thread turn belong in what it saves.
    notifyListenersOfHostChanges();

    juce::MemoryBlock block;
    processor->getStateInformation (block);

    // The host may take the bytes a few at a time.
    auto* bytes = static_cast<const char*> (block.getData());
    // Counts what the host has accepted; each further write starts at this offset.
    uint64_t written = 0;

    while (written < block.getSize())
    {
        // For a state of 100000 bytes the host might take 65536 and then 34464. A result of 0 is
        // treated like an error, since retrying without progress could go on forever.
        const auto result = stream.write (&stream, bytes + written, block.getSize() - written);
        if (result <= 0)
        {
            log (CLAP_LOG_ERROR, "the host's stream refused the state");
            return false;
        }
        written += (uint64_t) result;
    }

    return true;
}

bool Instance::loadState (const clap_istream& stream)
{
    enterMainThreadCall ("state.load");

    if (processor == nullptr)
        return false;

    juce::MemoryBlock block;
    std::vector<char> chunk (stateChunkBytes);

    for (;;)
    {
        // A result of 0 marks the end of the stream. A state of 150000 bytes could arrive as
        // 65536, 65536 and 18928.
        const auto result = stream.read (&stream, chunk.data(), chunk.size());
        if (result == 0)
            break;

        // A count above the chunk size cannot be true and would make append read past the chunk.
        // The total must fit an int, which the processor's state calls take.
        if (result < 0 || (uint64_t) result > chunk.size()
            || block.getSize() + (size_t) result > (size_t) std::numeric_limits<int>::max())
        {
            log (CLAP_LOG_ERROR, "the state could not be read from the host's stream");
            return false;
        }

        block.append (chunk.data(), (size_t) result);
    }

    // An empty stream counts as a failure, and the processor keeps the state it has.
    if (block.isEmpty())
        return false;

    {
        // A restored state is the host's own doing: nothing goes back to it as an edit.
        const juce::ScopedValueSetter<bool> echo (echoingHostChanges, true);

        // The host keeps its project's state when told the load failed.
        if (auto* vexmore = dynamic_cast<VexmoreAudioProcessor*> (processor.get()))
        {
            // A host that never opens the editor has only its log to say why.
            if (juce::String whyRefused; ! vexmore->restoreHostState (block.getData(), (int) block.getSize(), &whyRefused))
            {
                // Used alone when the processor gives no reason, otherwise followed by a colon and
                // the shortened reason.
                const juce::String refused ("the state is not one this plug-in can read");
                log (CLAP_LOG_ERROR, (whyRefused.isEmpty() ? refused : refused + ": " + reasonForTheLog (whyRefused)).toRawUTF8());
                return false;
            }
        }
        else
        {
            // JUCE's general call returns nothing, so for such a processor the load counts as
            // successful.
            processor->setStateInformation (block.getData(), (int) block.getSize());
        }
    }

    // No rescan: the host set this state itself and reads the values it
    // needs; a host may take a rescan's new values as an edit to its project.
    return true;
}

uint32_t Instance::latency() const
{
    // A negative latency becomes 0 before the cast, which would otherwise turn it into a huge
    // number.
    return processor != nullptr ? (uint32_t) std::max (0, processor->getLatencySamples()) : 0;
}

uint32_t Instance::tail() const
{
    // The tail is known in seconds, so without a sample rate from activate it cannot be given in
    // samples.
    if (processor == nullptr || activeSampleRate <= 0.0)
        return 0;

    // A tail of 2 seconds at 48000 Hz gives 96000. An infinite tail exceeds the limit and is
    // reported as the largest int32, which CLAP reads as infinite.
    const auto samples = std::round (processor->getTailLengthSeconds() * activeSampleRate);
    return samples >= (double) std::numeric_limits<int32_t>::max() ? (uint32_t) std::numeric_limits<int32_t>::max()
                                                                   : (uint32_t) std::max (0.0, samples);
}

//==============================================================================
void Instance::log (clap_log_severity severity, const char* message) const
{
    // Messages are dropped without notice if the host offers no log.
    if (hostLog != nullptr && hostLog->log != nullptr)
        hostLog->log (host, severity, message);
}

bool Instance::isHostMainThread() const
{
    // Without the host's thread check there is no way to tell, so the answer is yes and the thread
    // reports stay quiet.
    return hostThreadCheck == nullptr || hostThreadCheck->is_main_thread == nullptr || hostThreadCheck->is_main_thread (host);
}

// Only reports the host's mistake; the call that asked goes on as usual.
void Instance::expectMainThread (const char* call) const
{
    if (! isHostMainThread())
        log (CLAP_LOG_HOST_MISBEHAVING, (juce::String (call) + " called off the main thread").toRawUTF8());
}
} // namespace vxm::clap

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace vxm
{
/** Tells the host what a switch reads after the host set it in between.

    A switch reads 0 or 1 whatever a host sets (qlw::OnOffParameter), but a
    VST3 host keeps its own copy of what it set, and JUCE's VST3 client does
    not pass a parameter's own change back while the host's is being
    applied. So when a host sets a switch to something between off and on
    outside the audio callback (an edit, a randomising validator), the
    switch's reading is sent back to the host shortly after, and the host's
    copy, the instrument and any state it saves agree.

    Values automation delivers in the audio callback are not sent back, so a
    host's automation lane is never written to by the instrument.

    Threads: the parameter listener runs wherever the host sets a value and
    only marks the switch and starts the timer, which sends the readings on the
    message thread and stops.
*/
class SwitchReadBack : private juce::AudioProcessorParameter::Listener,
                       private juce::Timer
{
public:
    /** Listens to every switch of the processor. */
    explicit SwitchReadBack (juce::AudioProcessor& processor);
    ~SwitchReadBack() override;

    /** Called at the start of each audio block, so values set on that thread are told apart. */
    void audioCallbackRunsHere() noexcept { audioThread.store (juce::Thread::getCurrentThreadId()); }

    /** True while a switch set in between waits to be sent back: only then
        does the read-back's timer run. */
    bool isWaiting() const noexcept { return isTimerRunning(); }

    /** Soon enough for a host reading back what it set, after it has finished
        applying its own value. */
    static constexpr int readBackDelayMs = 50;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void timerCallback() override;

    struct Switch
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        std::atomic<bool> setInBetween { false }; // set by the host's thread, taken by the timer
    };

    std::unique_ptr<Switch[]> switches;
    int numSwitches = 0;
    std::vector<int> switchOfParameter; // parameter index to switch position, -1 for others
    std::atomic<juce::Thread::ThreadID> audioThread { nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchReadBack)
};
} // namespace vxm

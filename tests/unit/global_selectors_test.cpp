// The editor's global parameter selectors on a real processor's parameters:
// menus and what a choice writes, values arriving from another thread, the
// envelope amount's drag and wheel, the octave buttons, and their pictures.

#include "tests/common/ShellFixture.h"
#include "ui/shell/ArpMode.h"
#include "ui/shell/ArpOctave.h"
#include "ui/shell/FilterMode.h"
#include "ui/shell/LadderEnvAmount.h"
#include "ui/shell/LadderEnvSource.h"
#include "ui/shell/Timing.h"

#include <array>
#include <atomic>
#include <thread>

namespace
{
// The call is made for its effect while statics are initialised. Nothing here reads the result,
// hence maybe_unused.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using namespace vxmtest;

/** What the host hears of one parameter. */
struct HostEar : juce::AudioProcessorParameter::Listener
{
    // The counters start at zero here, so a test builds the ear after its own set-up writes and
    // counts just what follows.
    explicit HostEar (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    // The parameter keeps a bare pointer to its listener, so the ear has to be taken off before it
    // goes, and it must not outlive the parameter.
    ~HostEar() override { parameter.removeListener (this); }

    // Counts notifications, not differences: a host setting the value the parameter already holds
    // still adds one.
    void parameterValueChanged (int, float) override { ++valueChanges; }
    void parameterGestureChanged (int, bool starting) override { starting ? ++gestureStarts : ++gestureEnds; }

    juce::AudioProcessorParameter& parameter;
    int valueChanges = 0;
    int gestureStarts = 0;
    int gestureEnds = 0;
};

class GlobalSelectorsTest : public ShellTest
{
protected:
    // getParameter returns null for an unknown id and this dereferences it, so the id must be one
    // the processor has.
    juce::RangedAudioParameter& parameter (const juce::String& id) { return *parameters().getParameter (id); }

    // Takes the value in the parameter's own units, such as a choice's index, and scales it to the
    // 0 to 1 a host sends. On a linear range of 0 to 3, a 2 goes out as about 0.667.
    void setFromHost (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    // Reads the parameter's atomic in its own units, so it shows what was written whether or not a
    // selector has repainted. The id must exist here too.
    float valueOf (const juce::String& id) { return parameters().getRawParameterValue (id)->load(); }
};

// One row of the table the text selector tests share. Both lists are indexed by the parameter's
// value, and entry i has the menu id 100 + i.
struct TextSelectorCase
{
    const char* parameterID;
    std::function<std::unique_ptr<vxm::TextSelector> (juce::AudioProcessorValueTreeState&, vxm::Controller*)> make;
    juce::StringArray menu;
    // Texts of the closed selector, which may be shorter than the menu's: "12dB Low Pass" in the
    // menu shows as "12dB LP".
    juce::StringArray shown;
};

// Gives each selector class the same factory signature, so one table can hold them all and the
// tests see just the TextSelector base.
template <typename Selector>
auto maker (const char* id)
{
    // The lambda keeps the bare pointer, not a copy of the text, so the id must outlive it. The
    // table passes string literals, which do.
    return [id] (juce::AudioProcessorValueTreeState& state, vxm::Controller* controller)
    { return std::unique_ptr<vxm::TextSelector> (std::make_unique<Selector> (state, id, controller)); };
}

const std::vector<TextSelectorCase>& textSelectorCases()
{
    // Built at the first call and shared by the tests after that. The order of the texts is the
    // order of the parameter's values, so a new choice must go in at its own index in both lists.
    static const std::vector<TextSelectorCase> cases {
        { "filter_env_source", maker<vxm::LadderEnvSource> ("filter_env_source"),
          { "Off", "Amplitude", "Pitch", "Filter" }, { "Off", "Amp.", "Pitch", "Filter" } },
        { "arp_mode", maker<vxm::ArpMode> ("arp_mode"),
          { "Off", "Up", "Down", "Up/Down", "Up/Down2", "Random" },
          { "Off", "Up", "Down", "Up/Down", "Up/Down2", "Random" } },
        { "filter_type", maker<vxm::FilterMode> ("filter_type"),
          { "Off", "12dB Low Pass", "12dB Band Pass", "12dB High Pass", "24dB Low Pass", "24dB Band Pass", "24dB High Pass" },
          { "Off", "12dB LP", "12dB BP", "12dB HP", "24dB LP", "24dB BP", "24dB HP" } },
        { "timing", maker<vxm::Timing> ("timing"),
          { "Straight", "Triplet", "Dotted" }, { "Straight", "Triplet", "Dotted" } },
    };
    return cases;
}

TEST_F (GlobalSelectorsTest, EachTextSelectorListsItsChoicesAndTicksTheCurrentOne)
{
    for (const auto& c : textSelectorCases())
    {
        SCOPED_TRACE (c.parameterID);
        // Two is an index that exists in each table row: the shortest menu, that of "timing", has
        // three entries and ends there.
        setFromHost (c.parameterID, 2.0f);
        // Made after the host's value is set, so the checks that follow see what the constructor
        // read and not a later update.
        auto selector = c.make (parameters(), &controller());

        EXPECT_EQ (selector->getIndex(), 2) << "starts from the parameter's value";
        EXPECT_EQ (selector->getValueText(), c.shown[2]);

        const auto menu = selector->buildMenu();
        EXPECT_EQ (menuTexts (menu), c.menu);

        for (int i = 0; i < c.menu.size(); ++i)
        {
            const auto* item = findMenuItem (menu, 100 + i);
            ASSERT_NE (item, nullptr);
            EXPECT_EQ (item->isTicked, i == 2);
            EXPECT_TRUE (item->isEnabled);
        }

        // The same selector is kept and no timer callback is run: a value set on this thread has
        // to show straight away.
        for (int i = 0; i < c.shown.size(); ++i)
        {
            setFromHost (c.parameterID, (float) i);
            EXPECT_EQ (selector->getValueText(), c.shown[i]);
        }
    }
}

TEST_F (GlobalSelectorsTest, AChoiceIsOneGestureAndTheCurrentOneWritesNothing)
{
    for (const auto& c : textSelectorCases())
    {
        SCOPED_TRACE (c.parameterID);
        setFromHost (c.parameterID, 1.0f);
        auto selector = c.make (parameters(), &controller());
        HostEar ear (parameter (c.parameterID));

        // Id 101 is index 1, the value set above. The gesture still begins and ends, but no value
        // is sent inside it.
        selector->applyMenuResult (101);
        EXPECT_EQ (ear.valueChanges, 0);
        EXPECT_EQ (ear.gestureStarts, 1);
        EXPECT_EQ (ear.gestureEnds, 1);

        // The last entry, for "timing" 100 + 3 - 1 = 102 and so index 2. Each menu has at least
        // three entries, so this always differs from the index 1 it started at.
        selector->applyMenuResult (100 + c.menu.size() - 1);
        EXPECT_EQ (ear.valueChanges, 1);
        EXPECT_EQ (ear.gestureStarts, 2);
        EXPECT_EQ (valueOf (c.parameterID), (float) (c.menu.size() - 1));
        EXPECT_EQ (selector->getIndex(), c.menu.size() - 1) << "its own edit comes back at once on this thread";

        // JUCE reports a dismissed menu as 0. The call after it is one past the last id, for
        // "timing" 103, which checks the upper bound.
        selector->applyMenuResult (0);
        selector->applyMenuResult (100 + c.menu.size());
        EXPECT_EQ (ear.valueChanges, 1) << "a dismissed menu or an unknown id writes nothing";
    }
}

TEST_F (GlobalSelectorsTest, OnlyALeftReleaseOpensTheMenu)
{
    vxm::Timing timing (parameters(), "timing", &controller());
    timing.setSize (80, 40);

    // The handler is called directly, with no press before it, so the button in the event alone
    // decides.
    timing.mouseUp (mouseEventAt (timing, { 10.0f, 10.0f }, rightButton()));
    EXPECT_EQ (countOpenMenus(), 0);

    timing.mouseUp (mouseEventAt (timing, { 10.0f, 10.0f }, leftButton()));
    EXPECT_EQ (countOpenMenus(), 1);
    // The menu is closed and its messages are run while the selector that opened it still exists.
    juce::PopupMenu::dismissAllActiveMenus();
    runPendingMessages();
}

TEST_F (GlobalSelectorsTest, AValueSetOnAnotherThreadShowsWithin100Milliseconds)
{
    vxm::Timing timing (parameters(), "timing", &controller());
    vxm::ArpOctave octave (parameters(), "arp_oct", &controller());
    octave.setSize (100, 20);

    std::thread automation ([this]
    {
        setFromHost ("timing", 2.0f);
        setFromHost ("arp_oct", 3.0f);
    });
    // Joined before anything is checked, so both writes are complete and all that is left to wait
    // for is their display.
    automation.join();

    // Shown by a tick of each selector's 10 Hz timer: the rate is checked
    // here, and the value waited for, since a busy machine stretches any
    // count of milliseconds.
    EXPECT_EQ (timing.getTimerInterval(), 100);
    EXPECT_EQ (octave.getTimerInterval(), 100);
    // An index of 2 alone would not prove a repaint, so the wait also asks for the dirty flag to
    // be cleared. The octave is judged by its button 3.
    ASSERT_TRUE (waitFor ([&] { return timing.getIndex() == 2 && ! timing.isDirty() && octave.getButton (3).getToggleState(); }));

    HostEar ear (parameter ("timing"));
    setFromHost ("timing", 2.0f);
    // The tick that would write a value back, run here rather than waited for.
    runPendingMessages();
    // With the value already 2, this tick has nothing new to pass on. A selector that echoed host
    // values would raise the count to 2 and open a gesture.
    timing.timerCallback();
    runPendingMessages();
    EXPECT_EQ (ear.valueChanges, 1) << "the host's own set, and no write back of the same value";
    EXPECT_EQ (ear.gestureStarts, 0);
}

TEST_F (GlobalSelectorsTest, TheSourceTellsItsOwnerWhetherOneIsChosen)
{
    vxm::LadderEnvSource source (parameters(), "filter_env_source", &controller());
    std::vector<bool> reports;
    source.onSourceActive = [&] (bool active) { reports.push_back (active); };

    setFromHost ("filter_env_source", 1.0f);
    // Two ticks follow one new value and the second must stay silent: 1 gives true, the repeated
    // tick nothing, 0 gives false, so two reports come from three ticks.
    source.timerCallback();
    source.timerCallback();
    setFromHost ("filter_env_source", 0.0f);
    source.timerCallback();

    EXPECT_EQ (reports, std::vector<bool> ({ true, false })) << "reported after each repaint for a new value";
}

TEST_F (GlobalSelectorsTest, ADragOf150PixelsReachesFullAmountOrFifteenPercentWithCtrl)
{
    struct Case
    {
        int extraModifiers;
        const char* text;
        float value;
    };

    // Both cases travel the same 150 pixels. Plain, that is 1/150 of the amount per pixel; with
    // Ctrl it is 0.15/150 = 0.001 per pixel.
    const Case cases[] = { { 0, "+100.0%", 1.0f }, { juce::ModifierKeys::ctrlModifier, "+15.0%", 0.15f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        setFromHost ("filter_env_amount", 0.0f);
        vxm::LadderEnvAmount amount (parameters(), "filter_env_amount", &controller());
        amount.setSize (60, 18);
        HostEar ear (parameter ("filter_env_amount"));

        // The point lies below the 18 pixel high component, which does not matter because the
        // handlers are called directly. It leaves room to go up 150 pixels, to 50.
        const juce::Point<float> down { 30.0f, 200.0f };
        amount.mouseDown (mouseEventAt (amount, down, leftButton()));
        EXPECT_TRUE (controller().getUndo().suspended.load()) << "the drag is one undo step";

        // Fifteen moves of ten pixels each. The y value falls, and upwards is the direction that
        // raises the amount.
        for (int y = 190; y >= 50; y -= 10)
            amount.mouseDrag (mouseEventAt (amount, { 30.0f, (float) y }, leftButton (c.extraModifiers), down, true));

        // A single tick comes after all fifteen moves, so the one gesture counted below stands for
        // the whole drag.
        amount.timerCallback();
        amount.mouseUp (mouseEventAt (amount, { 30.0f, 50.0f }, leftButton (c.extraModifiers), down, true));

        EXPECT_FALSE (controller().getUndo().suspended.load());
        EXPECT_EQ (vxm::LadderEnvAmount::amountText (amount.getValue()), c.text);
        // The tolerance is just over 0.001, which is one step of the text's last digit, 0.1%.
        EXPECT_NEAR (valueOf ("filter_env_amount"), c.value, 0.0011f);
        EXPECT_EQ (ear.gestureStarts, 1) << "one tick, one gesture";
    }
}

TEST_F (GlobalSelectorsTest, ADisabledAmountIgnoresDragsButNotTheWheel)
{
    setFromHost ("filter_env_amount", 0.0f);
    vxm::LadderEnvAmount amount (parameters(), "filter_env_amount", &controller());
    amount.setSize (60, 18);
    amount.setEnabled (false);

    const juce::Point<float> down { 30.0f, 100.0f };
    amount.mouseDown (mouseEventAt (amount, down, leftButton()));
    amount.mouseDrag (mouseEventAt (amount, { 30.0f, 50.0f }, leftButton(), down, true));
    amount.mouseUp (mouseEventAt (amount, { 30.0f, 50.0f }, leftButton(), down, true));
    // The tick is run so that a change the drag had left waiting would be written now and caught
    // by the next check.
    amount.timerCallback();
    EXPECT_EQ (valueOf ("filter_env_amount"), 0.0f);

    juce::MouseWheelDetails wheel {};
    // The wheel's delta is added as an amount: -0.25 from 0 gives -25.0%, with the component still
    // disabled.
    wheel.deltaY = -0.25f;
    amount.mouseWheelMove (mouseEventAt (amount, down, {}), wheel);
    amount.timerCallback();
    EXPECT_NEAR (valueOf ("filter_env_amount"), -0.25f, 0.0011f);
    EXPECT_EQ (vxm::LadderEnvAmount::amountText (amount.getValue()), "-25.0%");

    const auto image = paintComponent (amount);
    // Dimmer than white, but not so dim that it fails to read at the small sizes.
    const auto dimmed = layout->getColour ("ColourWhiteHover");
    EXPECT_TRUE (areaHasColour (image, amount.getLocalBounds(), dimmed, 6));
    EXPECT_FALSE (areaHasColour (image, amount.getLocalBounds(), juce::Colours::white, 20)) << "no full white while disabled";
}

TEST_F (GlobalSelectorsTest, AmountTexts)
{
    // The sign follows the rounded number: -0.0001 is -0.01%, which rounds to zero and must show
    // neither a minus nor a plus.
    const std::pair<float, const char*> cases[] = {
        { 0.5f, "+50.0%" }, { -0.125f, "-12.5%" }, { 0.0f, "0.0%" }, { -0.0001f, "0.0%" }, { 1.0f, "+100.0%" }, { -1.0f, "-100.0%" }
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (vxm::LadderEnvAmount::amountText (value), text) << value;
}

TEST_F (GlobalSelectorsTest, TheHostsOctaveLightsItsButtonAndAClickSetsIt)
{
    vxm::ArpOctave octave (parameters(), "arp_oct", &controller());
    octave.setSize (101, 22);

    // Neighbours share a one pixel edge, so the four widths must add up to 101 + 3. Each is 26
    // wide, they start at 0, 25, 50 and 75, and the last ends at 101.
    const int width = (101 + 3) / 4;
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (octave.getButton (k).getBounds(), juce::Rectangle<int> (k * (width - 1), 0, width, 22));

    setFromHost ("arp_oct", 2.0f);
    octave.timerCallback();

    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (octave.getButton (k).getToggleState(), k == 2) << k;

    octave.getButton (1).triggerClick();
    // triggerClick posts a message instead of clicking at once, so the parameter changes only
    // after the queue has run.
    runPendingMessages();
    EXPECT_EQ (valueOf ("arp_oct"), 1.0f);
    octave.timerCallback();
    EXPECT_TRUE (octave.getButton (1).getToggleState());
    EXPECT_FALSE (octave.getButton (2).getToggleState());
}

// The editor opens over a stored range: its button is lit in the very first
// picture, not a timer tick later. Built on the message thread, and as JUCE's
// VST3 client builds the editor on Linux: on the host's thread under the
// message manager's lock, while the message thread is another.
TEST_F (GlobalSelectorsTest, AnOpenedRangeShowsItsOctaveAtOnce)
{
    for (const bool onTheHostsThread : { false, true })
    {
        SCOPED_TRACE (onTheHostsThread ? "built on the host's thread" : "built on the message thread");

        for (int stored = 0; stored < 4; ++stored)
        {
            setFromHost ("arp_oct", (float) stored);
            std::array<bool, 4> lit {};
            const auto build = [&]
            {
                // The selector lives and dies inside this call, with no timerCallback in between,
                // so the states copied out are those its constructor left.
                vxm::ArpOctave octave (parameters(), "arp_oct", &controller());
                for (int k = 0; k < 4; ++k)
                    lit[(size_t) k] = octave.getButton (k).getToggleState();
            };

            if (onTheHostsThread)
            {
                // Written on the host's thread and polled on this one, so it has to be atomic.
                std::atomic<bool> built { false };
                std::thread host ([&]
                {
                    const juce::MessageManagerLock lock;
                    build();
                    built = true;
                });
                // The lock is handed over by the message thread, in its loop.
                EXPECT_TRUE (waitFor ([&] { return built.load(); }));
                // Waiting comes before joining, since a message thread blocked in join could not
                // hand over the lock. The wait is an EXPECT so that a failure still gets here:
                // destroying a thread that was not joined ends the program.
                host.join();
            }
            else
            {
                build();
            }

            for (int k = 0; k < 4; ++k)
                EXPECT_EQ (lit[(size_t) k], k == stored) << "stored " << stored << ", button " << k;
        }
    }
}

TEST_F (GlobalSelectorsTest, AnUnknownParameterShowsTheFirstValueAndWritesNothing)
{
    vxm::Timing timing (parameters(), "no_such_parameter", &controller());
    EXPECT_EQ (timing.getIndex(), 0);
    // On a selector with a parameter, 102 would choose index 2. Here there is nothing to write to,
    // so the index stays at 0.
    timing.applyMenuResult (102);
    EXPECT_EQ (timing.getIndex(), 0);
}

TEST_F (GlobalSelectorsTest, Snapshots)
{
    setFromHost ("filter_env_source", 1.0f);
    setFromHost ("arp_mode", 3.0f);
    setFromHost ("filter_type", 4.0f);
    setFromHost ("timing", 1.0f);
    setFromHost ("arp_oct", 2.0f);
    setFromHost ("filter_env_amount", 0.5f);

    for (const float scale : uiScales)
    {
        SCOPED_TRACE (scale);
        setScale (scale);
        // Sizes are given for scale 1 and cut to whole pixels after scaling, so positions below
        // are taken from the components and not worked out again.
        auto size = [scale] (juce::Component& c, int w, int h) { c.setSize ((int) (w * scale), (int) (h * scale)); };

        vxm::LadderEnvSource source (parameters(), "filter_env_source", &controller());
        vxm::ArpMode mode (parameters(), "arp_mode", &controller());
        vxm::FilterMode filter (parameters(), "filter_type", &controller());
        vxm::Timing timing (parameters(), "timing", &controller());
        vxm::ArpOctave octave (parameters(), "arp_oct", &controller());
        vxm::LadderEnvAmount amount (parameters(), "filter_env_amount", &controller());
        // The timer is not waited for, so the tick is run by hand before painting.
        octave.timerCallback();

        size (source, 120, 20);
        size (mode, 190, 25);
        size (filter, 150, 40);
        size (timing, 90, 42);
        size (octave, 100, 24);
        size (amount, 70, 18);

        const auto timingImage = paintComponent (timing);
        // A point near the left edge at half height, chosen to hit the plate alone, between the
        // upper and the lower line of text checked next.
        const auto plate = timingImage.getPixelAt (2, timing.getHeight() / 2);
        EXPECT_NEAR (plate.getFloatAlpha(), 0.13f, 0.02f) << "the faint amber plate";
        EXPECT_GT (countBrightPixels (timingImage, timing.getLocalBounds().removeFromTop (timing.getHeight() / 2)), 5);
        EXPECT_GT (countBrightPixels (timingImage, timing.getLocalBounds().removeFromBottom (timing.getHeight() / 2)), 5);

        const auto octaveImage = paintComponent (octave);
        const auto lit = octave.getButton (2).getBounds();
        // Three pixels in from the corner lies inside the button's fill and off its edge. The lit
        // button is opaque there, the unlit button 0 fully transparent.
        EXPECT_EQ (octaveImage.getPixelAt (lit.getX() + 3, 3), juce::Colour (0xffefa521));
        EXPECT_EQ (octaveImage.getPixelAt (octave.getButton (0).getX() + 3, 3).getAlpha(), 0);

        // The value starts five pixels after the label, so the label is never overdrawn.
        const auto sourceImage = paintComponent (source);
        // Measured with the font and scaled height expected of the painted label. If the painting
        // changes its font, this must change with it.
        const int labelWidth = qlw::Utils::getTextWidthInt ("Env. Src.:", qlw::Fonts::semiBold().withHeight (qlw::Fonts::readableHeight (11.0f * scale)));
        // The strip covers the pixels from labelWidth + 1 to labelWidth + 3, inside the gap, so a
        // bright one means the label or the value has run into it.
        EXPECT_EQ (countBrightPixels (sourceImage, { labelWidth + 1, 0, 3, source.getHeight() }, 0.6f), 0);
        EXPECT_GT (countBrightPixels (sourceImage, { labelWidth + 5, 0, source.getWidth(), source.getHeight() }, 0.3f), 5);

        writeWidgetSnapshot (source, "selector_env_source", scale);
        writeWidgetSnapshot (mode, "selector_arp_mode", scale);
        writeWidgetSnapshot (filter, "selector_filter_mode", scale);
        writeWidgetSnapshot (timing, "selector_timing", scale);
        writeWidgetSnapshot (octave, "selector_arp_octave", scale);
        writeWidgetSnapshot (amount, "selector_env_amount", scale);
        // Disabled last, because the enabled picture of the same component has to be written
        // first.
        amount.setEnabled (false);
        writeWidgetSnapshot (amount, "selector_env_amount_disabled", scale);
    }
}

} // namespace

// The LFO page on a real processor: its tabs and what each shows, the shape
// icons that pick a shape through the parameter attachment, the "Add" button's
// limit of ten modulation rows, the range marks and sync decoration it draws,
// the level bars (their colours, that a hidden one costs nothing, and that they
// read the Player while the audio thread plays), and pictures of every kind of
// tab at the three UI scales.

#include "engine/ModulationDestinations.h"
#include "plugin/WindowManagerAtoms.h"
#include "qlw/uikit/SliderValuePopup.h"
#include "tests/common/FactoryContent.h"
#include "tests/common/ShellFixture.h"
#include "ui/PluginEditor.h"
#include "ui/modulation/LFOControls.h"
#include "ui/modulation/LFOvisualisation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace
{
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using namespace vxmtest;

bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

/** Only what the component draws itself, children left out, on transparent black. */
juce::Image paintOwnLayer (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paint (g);
    return image;
}

struct PlayingHead : juce::AudioPlayHead
{
    PlayingHead()
    {
        info.setIsPlaying (true);
        info.setBpm (120.0);
    }
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

bool isLit (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha() > 80;
}

//==============================================================================
// The bars on their own, with a value source the test controls.

TEST (LFOLevelBar, GrowsFromTheCentreInTheColourOfItsSign)
{
    LayoutStore layout;
    layout->getLayoutHelper().load (juce::File());
    layout->loadFromText ("LFOVisualisationPosCol colour 75 151 0 255\nLFOVisualisationNegCol colour 160 0 0 255\n");
    const auto positive = juce::Colour (75, 151, 0);
    const auto negative = juce::Colour (160, 0, 0);
    const auto black = juce::Colours::black;

    struct Case
    {
        bool horizontal;
        float value;
        juce::Point<int> nearEnd, farEnd; // each side of the centre line, away from the edges
        juce::Colour nearColour, farColour;
    };
    // Horizontal bars are 100 x 8: left half at x 10, right half at x 90.
    // Upright bars are 6 x 100: upper half at y 10, lower half at y 90.
    const Case cases[] {
        { true, 0.0f, { 10, 4 }, { 90, 4 }, black, black },
        { true, 1.0f, { 10, 4 }, { 90, 4 }, black, positive },
        { true, -1.0f, { 10, 4 }, { 90, 4 }, negative, black },
        { true, 0.5f, { 70, 4 }, { 80, 4 }, positive, black }, // ends at 75
        { false, 0.0f, { 3, 10 }, { 3, 90 }, black, black },
        { false, 1.0f, { 3, 10 }, { 3, 90 }, positive, black },
        { false, -1.0f, { 3, 10 }, { 3, 90 }, black, negative },
        { false, std::nanf (""), { 3, 10 }, { 3, 90 }, black, black },
    };

    for (const auto& c : cases)
    {
        vxm::LFOvisualisation bar ([v = c.value] { return v; }, c.horizontal);
        bar.setSize (c.horizontal ? 100 : 6, c.horizontal ? 8 : 100);
        const auto image = bar.createComponentSnapshot (bar.getLocalBounds());
        EXPECT_EQ (image.getPixelAt (c.nearEnd.x, c.nearEnd.y), c.nearColour) << c.horizontal << " " << c.value;
        EXPECT_EQ (image.getPixelAt (c.farEnd.x, c.farEnd.y), c.farColour) << c.horizontal << " " << c.value;
    }
}

// A bar that counts how often it is painted.
struct CountingBar : vxm::LFOvisualisation
{
    using vxm::LFOvisualisation::LFOvisualisation;
    void paint (juce::Graphics& g) override
    {
        ++paints;
        vxm::LFOvisualisation::paint (g);
    }
    int paints = 0;
};

TEST (LFOLevelBar, OnlyAVisibleMovingBarRepaints)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (export DISPLAY=:99)";

    vxm::internWindowManagerAtoms();

    float phase = 0.0f;
    const auto moving = [&phase] { return std::sin (phase += 0.3f); };
    // The still bar has a window of its own: a window may redraw a neighbour
    // of a moving bar along with it.
    juce::Component window, stillWindow;
    CountingBar shownMoving (moving, true), hiddenMoving (moving, true), shownStill ([] { return 0.5f; }, true);
    window.addAndMakeVisible (shownMoving);
    window.addChildComponent (hiddenMoving);
    stillWindow.addAndMakeVisible (shownStill);
    shownMoving.setBounds (10, 10, 100, 8);
    hiddenMoving.setBounds (10, 30, 100, 8);
    shownStill.setBounds (10, 10, 100, 8);
    window.setBounds (100, 100, 200, 50);
    stillWindow.setBounds (100, 300, 200, 30);
    for (auto* w : { &window, &stillWindow })
    {
        w->addToDesktop (0);
        w->setVisible (true);
    }

    EXPECT_TRUE (shownMoving.isTimerRunning());
    EXPECT_FALSE (hiddenMoving.isTimerRunning());

    // The windows' first paints, and a tick of the moving bar after them.
    ASSERT_TRUE (waitFor ([&] { return shownStill.paints > 0 && shownMoving.paints > 1; }));
    const auto stillPaints = shownStill.paints;
    const auto movingPaints = shownMoving.paints;
    // Measured over four of the moving bar's paints, however long a busy
    // machine takes for them: a bar redrawn at every tick would paint as
    // often; the window system may still ask for one late paint of its own.
    EXPECT_TRUE (waitFor ([&] { return shownMoving.paints - movingPaints > 3; }));
    EXPECT_LE (shownStill.paints - stillPaints, 1) << "a still LFO is not redrawn";
    EXPECT_EQ (hiddenMoving.paints, 0);

    // Showing it starts the bar; hiding it again stops it.
    hiddenMoving.setVisible (true);
    EXPECT_TRUE (hiddenMoving.isTimerRunning());
    EXPECT_TRUE (waitFor ([&] { return hiddenMoving.paints > 0; }));
    hiddenMoving.setVisible (false);
    EXPECT_FALSE (hiddenMoving.isTimerRunning());

    window.removeFromDesktop();
    stillWindow.removeFromDesktop();
}

//==============================================================================
class LFOPageTest : public ShellTest
{
protected:
    std::unique_ptr<vxm::LFOControls> makePage (float scale = 1.0f)
    {
        setScale (scale);
        auto page = std::make_unique<vxm::LFOControls> (parameters(), &controller());
        page->setSize ((int) (600 * scale), (int) (240 * scale));
        page->setVisible (true);
        runPendingMessages();
        return page;
    }

    float parameter (const juce::String& id) { return parameters().getRawParameterValue (id)->load(); }

    void setParameter (const juce::String& id, float plainValue)
    {
        auto* p = parameters().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    void clickAt (juce::Component& component, juce::Point<int> at)
    {
        component.mouseUp (mouseEventAt (component, at.toFloat(), leftButton()));
    }

    static std::vector<juce::Component*> controlsOf (vxm::LFOControls& page, int lfo)
    {
        return { page.getSpeed (lfo).getComponent(), page.getAmount (lfo).getComponent(),
                 page.getSync (lfo).getComponent(),  page.getShape (lfo).getComponent(),
                 page.getReset (lfo).getComponent(), page.getSlew (lfo).getComponent(),
                 page.getUnipolar (lfo).getComponent(), page.getOffset (lfo).getComponent(),
                 &page.getHorizontalDisplay (lfo) };
    }

    void expectPage (vxm::LFOControls& page, int shown)
    {
        EXPECT_EQ (page.getCurrentPage(), shown);
        for (int tab = 0; tab < 6; ++tab)
            EXPECT_EQ (page.getTab (tab).getToggleState(), tab == (shown == 0 ? 5 : shown - 1)) << "tab " << tab;

        for (int lfo = 1; lfo <= vxm::LFOControls::numLfos; ++lfo)
        {
            for (auto* control : controlsOf (page, lfo))
                EXPECT_EQ (control->isVisible(), lfo == shown) << "lfo " << lfo << " on page " << shown;
            EXPECT_EQ (page.getVerticalDisplay (lfo).isVisible(), shown != 0) << "upright bar " << lfo;
        }

        EXPECT_EQ (page.getModulationMatrix().isVisible(), shown == 0);
        EXPECT_EQ (page.getAddButton().isVisible(), shown == 0);
    }
};

TEST_F (LFOPageTest, OpensOnLfoOneWithItsBarsAndNoMatrix)
{
    auto page = makePage();
    expectPage (*page, 1);
    EXPECT_EQ (page->getTab (5).getButtonText(), "Mod. Matrix");
}

TEST_F (LFOPageTest, TabsShowTheirLfoOrTheMatrix)
{
    auto page = makePage();

    for (const int tab : { 2, 5, 4, 0 })
    {
        page->getTab (tab).triggerClick();
        runPendingMessages();
        expectPage (*page, tab == 5 ? 0 : tab + 1);
    }

    // The matrix tab draws nothing of the page's own.
    page->getTab (5).triggerClick();
    runPendingMessages();
    const auto image = paintOwnLayer (*page);
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
}

TEST_F (LFOPageTest, AShapeIconSetsTheShapeOfTheShownLfo)
{
    auto page = makePage();

    struct Case
    {
        int lfo, icon;
    };
    const Case cases[] { { 1, 2 }, { 1, 0 }, { 3, 4 }, { 5, 3 } };

    for (const auto& c : cases)
    {
        page->getTab (c.lfo - 1).triggerClick();
        runPendingMessages();
        clickAt (*page, page->getShapeIconArea (c.icon).getCentre());

        const auto id = "lfo" + juce::String (c.lfo) + "_shape";
        EXPECT_TRUE (waitFor ([&] { return juce::roundToInt (parameter (id)) == c.icon; })) << id;
        EXPECT_EQ (juce::roundToInt (page->getShape (c.lfo).getSlider()->getValue()), c.icon);
    }

    // Outside the icons, and on the matrix tab, a click changes nothing.
    page->getTab (0).triggerClick();
    runPendingMessages();
    const auto before = parameter ("lfo1_shape");
    clickAt (*page, page->getShapeIconArea (4).getBottomRight() + juce::Point<int> (20, 0));
    page->getTab (5).triggerClick();
    runPendingMessages();
    clickAt (*page, page->getShapeIconArea (2).getCentre());
    runPendingMessages();
    EXPECT_EQ (parameter ("lfo1_shape"), before);
}

TEST_F (LFOPageTest, AddStopsAtTenRowsAndComesBackWhenOneGoes)
{
    auto page = makePage();
    page->getTab (5).triggerClick();
    auto& modulation = controller().getModulationState();
    auto& add = page->getAddButton();

    while (modulation.getNumDestinations() < 9)
        add.onClick();
    runPendingMessages();
    EXPECT_TRUE (add.isEnabled());

    add.onClick();
    ASSERT_EQ (modulation.getNumDestinations(), 10);
    EXPECT_TRUE (waitFor ([&] { return ! add.isEnabled(); }));

    // Even before the broadcast arrives a tenth row blocks the button's own adds.
    add.onClick();
    EXPECT_EQ (modulation.getNumDestinations(), 10);

    // Rows added elsewhere are not limited, and the button stays off.
    controller().addModulationDestination();
    runPendingMessages();
    EXPECT_EQ (modulation.getNumDestinations(), 11);
    EXPECT_FALSE (add.isEnabled());

    modulation.removeDestination (0);
    modulation.removeDestination (0);
    EXPECT_TRUE (waitFor ([&] { return add.isEnabled(); }));
}

// No undo snapshot may land in the middle of a knob turn or a shape drag.
TEST_F (LFOPageTest, GesturesHoldTheUndoSnapshotsUntilTheyEnd)
{
    auto page = makePage();
    page->getTab (3).triggerClick();
    runPendingMessages();
    auto& undo = controller().getUndo();

    for (auto* control : { &page->getSpeed (4), &page->getAmount (4), &page->getSlew (4), &page->getOffset (4),
                           &page->getShape (4) })
    {
        auto& slider = *control->getSlider();
        const auto centre = slider.getLocalBounds().getCentre().toFloat();
        slider.mouseDown (mouseEventAt (slider, centre, leftButton()));
        EXPECT_TRUE (undo.suspended.load()) << slider.getName();
        // JUCE's release event still carries the button it releases.
        slider.mouseUp (mouseEventAt (slider, centre, leftButton(), centre));
        EXPECT_FALSE (undo.suspended.load()) << slider.getName();
    }
}

// The knobs' value bubbles sit at the knob's corner on the page plus the
// scaled offsets, in the window, to the left of that spot.
TEST_F (LFOPageTest, KnobPopupsSitAtTheirScaledOffsets)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (export DISPLAY=:99)";

    vxm::internWindowManagerAtoms();

    for (const auto scale : { 0.5f, 1.0f })
    {
        auto page = makePage (scale);
        juce::Component window;
        window.setBounds (50, 50, (int) (900 * scale), (int) (700 * scale));
        window.addToDesktop (0);
        window.setVisible (true);
        window.addAndMakeVisible (*page);
        page->setTopLeftPosition ((int) (200 * scale), (int) (330 * scale));
        page->updateSliderPopups();

        auto& knob = *page->getSpeed (1).getSlider();
        const auto at = window.getLocalPoint (&knob, knob.getLocalBounds().getCentre());
        for (const auto point : { at + juce::Point<int> (1, 1), at })
        {
            juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (window.localPointToGlobal (point).toFloat());
            window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, point.toFloat(), {},
                                                juce::MouseInputSource::defaultPressure,
                                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        }

        auto* bubble = qlw::UIKit::getCurrentPopupDisplay (knob);
        ASSERT_NE (bubble, nullptr) << scale;
        EXPECT_EQ (bubble->getParentComponent(), &window);

        const auto anchor = knob.getPosition() + juce::Point<int> ((int) (208 * scale), (int) (370 * scale));
        const auto bounds = bubble->getBounds();
        EXPECT_LT (bounds.getCentreX(), anchor.x) << "left of the spot";
        EXPECT_NEAR (bounds.getRight(), anchor.x, 1) << scale;
        EXPECT_NEAR (bounds.getCentreY(), anchor.y, 1) << scale;

        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition ({ 0, 0 });
        window.removeChildComponent (page.get());
        window.removeFromDesktop();
        page.reset();
        runPendingMessages();
    }
}

// The marks at the ends of the bipolar amount knob's travel include one straight
// up from its centre; its length follows the marker size and the scale.
TEST_F (LFOPageTest, RangeMarksReachEighteenOrThirtyTwoPixels)
{
    const std::pair<float, int> cases[] { { 0.5f, 18 }, { 1.0f, 32 } };

    for (const auto& [scale, expected] : cases)
    {
        auto page = makePage (scale);
        const auto centre = layout->getPosition ("LFOSpeedAmountMarkersPos", {}).getPosition().toFloat() * scale;
        const auto image = paintOwnLayer (*page);
        const int x = (int) centre.x;
        int length = 0;
        while (isLit (image, x, (int) centre.y - length - 1))
            ++length;

        EXPECT_NEAR (length, expected, 1) << scale;
        EXPECT_EQ (vxm::LFOControls::markerSize (32.0f, scale) * scale, expected);
    }
}

// Synced, the speed knob counts in note values: a mark at the upper left of the
// knob that the free-running speed never shows.
TEST_F (LFOPageTest, APlayingPageRedrawsOnlyItsMovingIconsAndARestingOneNothingUntilAParameterChangesWhatItShows)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (export DISPLAY=:99)";

    vxm::internWindowManagerAtoms();

    // Probes over a knob and over the shape icons count the page's repaints there.
    struct Probe : juce::Component
    {
        Probe() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics&) override { ++paints; }
        int paints = 0;
    };

    // The host's transport, as the last block rendered saw it.
    constexpr int blockSize = 128;
    processor->prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto renderBlock = [&] (bool transportRunning)
    {
        PlayingHead playHead;
        playHead.info.setIsPlaying (transportRunning);
        processor->setPlayHead (&playHead);
        processor->processBlock (buffer, midi);
        processor->setPlayHead (nullptr);
    };
    renderBlock (true);

    auto page = makePage (0.666f);
    Probe overKnob, overIcons, overLabel;
    for (auto* probe : { &overKnob, &overIcons, &overLabel })
        page->addAndMakeVisible (probe);
    overKnob.setBounds (page->getSpeed (1).getComponent()->getBounds());
    const auto origin = layout->getPosition ("lfo_offset_position", {}).getPosition() / 2;
    overIcons.setBounds (page->getShapeIconArea (2).translated (origin.x, origin.y));
    const auto label = layout->getPosition ("LFOAmountSpeedLabelPos", {}).getPosition() * 0.666f;
    overLabel.setBounds (juce::Rectangle<int> (label.x, label.y, 20, 6).translated (origin.x, origin.y));
    page->setTopLeftPosition (100, 100);
    page->addToDesktop (0);
    page->setVisible (true);

    // The first paint, and the icons' next one: the first full tick is over.
    ASSERT_TRUE (waitFor ([&] { return overKnob.paints > 0 && overLabel.paints > 0 && overIcons.paints > 1; }));
    const auto knobPaints = overKnob.paints, iconPaints = overIcons.paints, labelPaints = overLabel.paints;
    EXPECT_TRUE (waitFor ([&] { return overIcons.paints - iconPaints > 2; })) << "the icons move while the host plays";
    EXPECT_LE (overKnob.paints - knobPaints, 1) << "a still knob is not redrawn";
    EXPECT_LE (overLabel.paints - labelPaints, 1) << "nor a label";

    // Stopped, with nothing sounding, the icons hold still: counted over the
    // window's frames, on which the page's ticks run.
    renderBlock (false);
    int frames = 0;
    const juce::VBlankAttachment frameCounter (page.get(), [&frames] { ++frames; });
    ASSERT_TRUE (waitFor ([&] { return frames >= 5; }));
    const auto restingIconPaints = overIcons.paints;
    ASSERT_TRUE (waitFor ([&] { return frames >= 45; }));
    EXPECT_EQ (overIcons.paints, restingIconPaints) << "the icons move with nothing playing";
    EXPECT_EQ (page->getTimerInterval(), 1000 / qlw::SharedTimer::stillTicksPerSecond) << "a resting page only looks for changes";

    // A change of what the page draws (the sync decoration) redraws the whole page within a tick or two.
    runPendingMessages();
    const auto beforeSync = overLabel.paints;
    setParameter ("lfo1_sync", 1.0f);
    EXPECT_TRUE (waitFor ([&] { return overLabel.paints > beforeSync; }));

    page->removeFromDesktop();
    processor->releaseResources();
}

TEST_F (LFOPageTest, SyncDrawsTheDivisionMarksAroundTheSpeedKnob)
{
    auto page = makePage();
    const auto centre = [this]
    {
        const auto markers = layout->getPosition ("LFOSpeedAmountMarkersPos", {});
        return juce::Point<float> ((float) markers.getWidth(), (float) markers.getHeight()); // the second point
    }();
    const auto m = vxm::LFOControls::markerSize (32.0f, 1.0);
    const auto onMark = centre + juce::Point<float> (std::sin (-2.25123f), std::cos (-2.25123f)) * (float) (0.6 * m);

    EXPECT_FALSE (isLit (paintOwnLayer (*page), (int) onMark.x, (int) onMark.y));

    setParameter ("lfo1_sync", 1.0f);
    ASSERT_TRUE (waitFor ([&] { return page->getSync (1).getButton()->getToggleState(); }));
    const auto synced = paintOwnLayer (*page);
    writeSnapshot (synced, "lfo-page-synced-own-layer");
    EXPECT_TRUE (isLit (synced, (int) onMark.x, (int) onMark.y)) << onMark.toString();
}

// The engine publishes each LFO's output after every block; the bars read that.
TEST_F (LFOPageTest, TheBarsFollowTheLfoOutputsTheEnginePublishes)
{
    setParameter ("lfo2_speed", 30.0f);
    setParameter ("lfo2_amount", 100.0f);
    auto page = makePage();
    page->getTab (1).triggerClick();

    constexpr int blockSize = 128;
    processor->prepareToPlay (48000.0, blockSize);
    PlayingHead playHead;
    processor->setPlayHead (&playHead);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    auto& player = processor->getPlayer();
    auto& bar = page->getHorizontalDisplay (2);
    const auto positive = layout->getColour ("LFOVisualisationPosCol");
    const auto negative = layout->getColour ("LFOVisualisationNegCol");
    bool sawPositive = false, sawNegative = false;

    for (int block = 0; block < 200 && ! (sawPositive && sawNegative); ++block)
    {
        playHead.info.setTimeInSamples (block * blockSize);
        processor->processBlock (buffer, midi);
        const auto v = player.getLfoOutput (1);
        ASSERT_TRUE (v >= -1.0f && v <= 1.0f) << v;

        const auto image = bar.createComponentSnapshot (bar.getLocalBounds());
        const auto right = image.getPixelAt (bar.getWidth() * 3 / 4, bar.getHeight() / 2);
        const auto left = image.getPixelAt (bar.getWidth() / 4, bar.getHeight() / 2);
        if (v > 0.6f)
        {
            EXPECT_EQ (right, positive);
            sawPositive = true;
        }
        if (v < -0.6f)
        {
            EXPECT_EQ (left, negative);
            sawNegative = true;
        }
    }

    EXPECT_TRUE (sawPositive && sawNegative);
    EXPECT_EQ (player.getLfoOutput (-1), 0.0f);
    EXPECT_EQ (player.getLfoOutput (5), 0.0f);
    processor->releaseResources();
    processor->setPlayHead (nullptr);
}

// Run under ThreadSanitizer: the bars read while the audio thread renders.
TEST_F (LFOPageTest, TheBarsReadWhileTheAudioThreadPlays)
{
    for (int lfo = 1; lfo <= 5; ++lfo)
        setParameter ("lfo" + juce::String (lfo) + "_speed", 10.0f);

    auto page = makePage (0.666f);
    constexpr int blockSize = 64;
    processor->prepareToPlay (48000.0, blockSize);
    PlayingHead playHead; // read by the audio thread only, once it runs
    processor->setPlayHead (&playHead);

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        for (juce::int64 position = 0; ! stop.load(); position += blockSize)
        {
            playHead.info.setTimeInSamples (position);
            processor->processBlock (buffer, midi);
            midi.clear();
        }
    });

    std::set<juce::uint32> seen;
    auto& bar = page->getVerticalDisplay (1);
    // Read until the bar has moved, however slowly either thread runs.
    EXPECT_TRUE (waitFor ([&]
    {
        auto image = page->createComponentSnapshot (bar.getBounds());
        int lit = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            lit += image.getPixelAt (image.getWidth() / 2, y) != juce::Colours::black ? 1 : 0;
        seen.insert ((juce::uint32) lit);
        return seen.size() > 2;
    })) << "the bar moved while it was read";

    stop.store (true);
    audio.join();
    processor->releaseResources();
    processor->setPlayHead (nullptr);
}

// "Amount" and "Offset" sit under their knobs' range texts ("-100%" and
// "100%"), which reach over them. Both texts stop shrinking at the readable
// minimum, so at the small size the name must still leave clear rows between.
TEST_F (LFOPageTest, KnobNamesClearTheRangeTextsAboveThem)
{
    struct Case
    {
        const char* name;
        const char* nameKey;
        bool secondPoint;
        const char* rangeKey;
    };
    const Case cases[] { { "Amount", "LFOAmountSpeedLabelPos", false, "LFOPercentLabelPos" },
                         { "Offset", "LFOSlewOffsetLabelPos", true, "LFOOffsetMarkerLabelPos" } };

    int reachingOver = 0; // the cases where a range text does reach over its name

    for (const auto scale : uiScales)
    {
        auto page = makePage (scale);
        const auto image = paintOwnLayer (*page);
        const auto font = qlw::Fonts::regular().withHeight (qlw::Fonts::readableHeight (layout->getValue ("LFOLabelSize", 12.0f) * scale));

        for (const auto& c : cases)
        {
            const auto where = juce::String (c.name) + " at " + juce::String (scale);
            const auto place = layout->getPosition (c.nameKey, {});
            const auto at = (c.secondPoint ? juce::Point<int> (place.getWidth(), place.getHeight()) : place.getPosition()).toFloat() * scale;
            const auto left = (int) at.x, right = left + qlw::Utils::getTextWidthInt (c.name, font);

            // Rows lit over the name's columns, from the range texts' top to
            // below the name: the range texts, then clear rows, then the name.
            std::vector<bool> lit;
            const auto top = (int) ((float) layout->getPosition (c.rangeKey, {}).getY() * scale);
            for (int y = top; y < (int) at.y + (int) font.getHeight() + 6; ++y)
            {
                bool any = false;
                // Faint edge pixels count: they are where two texts seem to touch.
                for (int x = left; x < right && ! any; ++x)
                    any = image.getPixelAt (x, y).getAlpha() > 40;
                lit.push_back (any);
            }

            // Where a range text reaches over the name, the name (the last lit
            // run, its letters have no gaps) keeps two clear rows above it.
            const auto rangeHeight = (size_t) qlw::Fonts::readableHeight (8.0f * scale);
            if (std::find (lit.begin(), lit.begin() + (long) (rangeHeight * 3 / 4), true) == lit.begin() + (long) (rangeHeight * 3 / 4))
                continue;

            ++reachingOver;
            auto nameTop = lit.size();
            while (nameTop > 0 && ! lit[nameTop - 1])
                --nameTop;
            while (nameTop > 0 && lit[nameTop - 1])
                --nameTop;
            int clearRowsAbove = 0;
            for (auto y = nameTop; y > 0 && ! lit[y - 1]; --y)
                ++clearRowsAbove;
            EXPECT_GT (nameTop, (size_t) clearRowsAbove) << where << ": the name runs into the range text";
            EXPECT_GE (clearRowsAbove, 2) << where;
        }
    }

    // Otherwise the test would pass by checking nothing.
    EXPECT_GT (reachingOver, 0) << "no range text reaches over a name at any size";
}

TEST_F (LFOPageTest, PicturesOfEachKindOfTab)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (export DISPLAY=:99)";

    vxmtest::installFactoryContentMarker();

    struct Case
    {
        const char* name;
        int tab;
    };
    const Case cases[] { { "lfo1", 0 }, { "lfo3-synced", 2 }, { "matrix", 5 } };
    setParameter ("lfo3_sync", 1.0f);
    setParameter ("lfo3_shape", 3.0f);

    // Three routes for the matrix tab: LFO 1, LFO 2 and velocity.
    auto& routes = controller().getModulationState();
    const std::pair<int, int> routeCases[] { { 1, vxm::Modulation::globalPitch }, { 2, vxm::Modulation::globalPan },
                                             { 10, vxm::Modulation::startOffsetGlobal } };
    for (const auto& [source, destination] : routeCases)
    {
        routes.addDestination();
        routes.setSource (routes.getNumDestinations() - 1, source);
        routes.setDestination (routes.getNumDestinations() - 1, destination);
    }

    for (const auto scale : uiScales)
    {
        setScale (scale);
        std::unique_ptr<VexmoreEditor> window (dynamic_cast<VexmoreEditor*> (processor->createEditorIfNeeded()));
        runPendingMessages();
        auto& page = dynamic_cast<vxm::LFOControls&> (window->getChild ("lfo"));

        for (const auto& c : cases)
        {
            page.getTab (c.tab).triggerClick();
            runPendingMessages(); // the click is a posted command
            const auto bounds = page.getBoundsInParent();
            const auto picture = window->createComponentSnapshot (bounds);
            writeSnapshot (picture, "lfo-page-" + juce::String (c.name) + "-" + juce::String (scale));

            // The shown tab is orange.
            const auto tab = page.getTab (c.tab).getBounds().getCentre().translated (0, page.getTab (c.tab).getHeight() / 3);
            const auto tabColour = picture.getPixelAt (tab.x, tab.y);
            EXPECT_GT (tabColour.getRed(), tabColour.getBlue() + 60) << c.name << " " << scale;
        }

        processor->editorBeingDeleted (window.get());
        window.reset();
        runPendingMessages();
    }
}
} // namespace

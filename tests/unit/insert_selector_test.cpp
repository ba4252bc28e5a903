// The insert-type buttons of the sample editor on a real processor: the lit
// button follows the single selected sample row, a click sets the row's insert
// type and shows or hides the insert panel through the Controller, and the
// strip shares its width out by the labels' measured widths.

#include "qlw/utility/QlwShared.h"
#include "tests/common/SampleFiles.h"
#include "tests/common/ShellFixture.h"
#include "ui/sample/InsertEffectButtonContainer.h"

#include <vector>

namespace
{
// Each test sets insert types on sample rows, selects rows and paints the strip, then reads lit
// states, pixels or bounds, or sends a click straight to a button. The fixture loads three short
// samples first, so rows 0 to 2 exist, and attaches three counters that tell row writes, UI events
// and the controller's own broadcasts apart. The order matters: the strip has to be painted after
// a change of row or type before its lit state can be trusted, and earlier broadcasts have to be
// dropped before a click is counted.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using namespace vxmtest;
using List = vxm::SelectionModel::ListType;

// Counts callbacks rather than requests: JUCE merges several sendChangeMessage calls made before
// delivery into one callback, so a count of 1 means at least one change since the last delivery.
struct Counter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    // Change messages arrive asynchronously, so the queue is run before the count is read;
    // otherwise a broadcast just sent would be missed and turn up in a later check. Reading also
    // resets the count to zero, so each call reports only what came since the one before.
    int take()
    {
        runPendingMessages();
        return std::exchange (count, 0);
    }
    int count = 0;
};

class InsertSelectorTest : public ShellTest
{
protected:
    InsertSelectorTest()
    {
        juce::Array<juce::File> files;
        for (auto name : { "kick.wav", "snare.wav", "hat.wav" })
        {
            files.add (folder.file (name));
            writeSampleFile (files.getLast(), SampleFormat::wav16, makeNoise (1, 2000), 44100.0);
        }
        // Loading goes on after this call returns. The wait and the message run below let it
        // finish before any listener is attached.
        controller().addSamples (files);
        waitFor ([this] { return ! cache->isLoading(); });
        runPendingMessages();

        strip.setBounds (0, 0, 600, 30);
        strip.assignClickHandlers();
        controller().addChangeListener (&mainBroadcasts);
        controller().uiEventBroadcaster.addChangeListener (&uiEvents);
        samples().addChangeListener (&rowWrites);
    }

    ~InsertSelectorTest() override
    {
        // The counters are members of this class and are destroyed before the base class, while
        // the broadcasters hold plain pointers to them, so they have to be detached here.
        samples().removeChangeListener (&rowWrites);
        controller().uiEventBroadcaster.removeChangeListener (&uiEvents);
        controller().removeChangeListener (&mainBroadcasts);
    }

    vxm::SampleListState& samples() { return controller().getSampleListState(); }

    // Replaces the whole selection: rows are added one by one to a cleared one, and an empty list
    // leaves nothing selected. Messages are run at the end so that notifications of the selection
    // don't spill into a later count.
    void select (const std::vector<int>& rows)
    {
        controller().clearSelection();
        for (auto row : rows)
            controller().selectRow (row, List::samples, false);
        runPendingMessages();
    }

    /** Paints the strip, as the sample editor does after every change, so the buttons know which one is lit. */
    juce::Image paintStrip() { return strip.createComponentSnapshot (strip.getLocalBounds(), true, 1.0f); }

    // Calls the mouse handlers directly, so no window or hit test is involved. Press and release
    // share the same point, the button's centre, and no messages are run here: what a test reads
    // right after the click was set synchronously.
    void clickButton (juce::Component& button, juce::ModifierKeys mods = leftButton())
    {
        const auto centre = button.getLocalBounds().getCentre().toFloat();
        button.mouseDown (mouseEventAt (button, centre, mods));
        button.mouseUp (mouseEventAt (button, centre, mods));
    }

    // Used after the set-up steps, whose own broadcasts would otherwise be added to those of the
    // click under test.
    void forgetBroadcasts()
    {
        mainBroadcasts.take();
        uiEvents.take();
        rowWrites.take();
    }

    ScratchFolder folder;
    juce::SharedResourcePointer<vxm::SampleCache> cache;
    vxm::InsertEffectButtonContainer strip { &controller() };
    Counter mainBroadcasts, uiEvents, rowWrites;
};

TEST_F (InsertSelectorTest, TheLitButtonFollowsTheSingleSelectedRow)
{
    samples().setInsertType (1, 3);
    // The order is that of the insert types, so an index here is also the type: 3 is reverb, and
    // row 0, left at type 0, lights none.
    juce::Component* buttons[] { &strip.none, &strip.filter, &strip.phaser, &strip.reverb, &strip.delay, &strip.bitCrush };

    // Paints first because isActive() reflects the last paint. Returning every lit index, not just
    // the first, also catches two buttons lit at once.
    auto litButtons = [&] {
        paintStrip();
        std::vector<int> lit;
        for (int i = 0; i < 6; ++i)
            if (dynamic_cast<vxm::InsertEffectButtons::IEButtonBase*> (buttons[i])->isActive())
                lit.push_back (i);
        return lit;
    };

    select ({ 1 });
    EXPECT_EQ (litButtons(), std::vector<int> { 3 });
    select ({ 0 });
    EXPECT_EQ (litButtons(), std::vector<int> { 0 });
    select ({ 0, 1 });
    EXPECT_TRUE (litButtons().empty());
    select ({});
    EXPECT_TRUE (litButtons().empty());

    // The lit button is filled with its active colour, an unlit one with its quiet one.
    select ({ 1 });
    const auto picture = paintStrip();
    // Three pixels in from the left clears the border line. The snapshot is at scale 1, so
    // component coordinates are pixel coordinates.
    const auto probe = [&] (juce::Component& b) { return picture.getPixelAt (b.getX() + 3, b.getHeight() / 2); };
    EXPECT_EQ (probe (strip.reverb), layout->getColour ("ColourReverbButtonBG_active"));
    EXPECT_NE (probe (strip.delay), layout->getColour ("ColourDelayButtonBG_active"));
}

TEST_F (InsertSelectorTest, ClicksThatMustNotWriteLeaveTheRowAndTheBroadcastersAlone)
{
    samples().setInsertType (1, 3);
    controller().updateInsertPanel (1);
    select ({ 1 });
    paintStrip();
    forgetBroadcasts();

    struct Case
    {
        const char* what;
        std::vector<int> selection;
        juce::Component* button;
        juce::ModifierKeys mods;
    };
    // Row 1 already holds type 3, so a click on reverb that wrote it again would leave the value
    // as it was; only the counters would show it. A wrongly accepted delay click would store 4.
    const Case cases[] {
        { "the lit button", { 1 }, &strip.reverb, leftButton() },
        { "a right click", { 1 }, &strip.delay, rightButton() },
        { "no row selected", {}, &strip.delay, leftButton() },
        { "two rows selected", { 1, 2 }, &strip.delay, leftButton() },
    };

    for (const auto& c : cases)
    {
        // Selecting and painting come before the counters are cleared, so that only the click can
        // raise them.
        select (c.selection);
        paintStrip();
        forgetBroadcasts();
        clickButton (*c.button, c.mods);
        EXPECT_EQ (rowWrites.take(), 0) << c.what;
        EXPECT_EQ (uiEvents.take(), 0) << c.what;
        EXPECT_EQ (mainBroadcasts.take(), 0) << c.what;
        EXPECT_EQ (samples().getInsertType (1), 3) << c.what;
        EXPECT_EQ (samples().getInsertType (2), 0) << c.what;
    }
}

TEST_F (InsertSelectorTest, FilterThenPhaserShowsThePanelOnceAndSwitchesItsEffect)
{
    select ({ 0 });
    paintStrip();
    forgetBroadcasts();

    clickButton (strip.filter);
    EXPECT_EQ (samples().getInsertType (0), 1);
    EXPECT_TRUE (controller().isInsertPanelShown());
    EXPECT_EQ (controller().getUIEvent(), vxm::Controller::insertPanelOpened);
    EXPECT_EQ (rowWrites.take(), 1);
    EXPECT_EQ (uiEvents.take(), 1);
    EXPECT_EQ (mainBroadcasts.take(), 1);

    // Without this paint the buttons would still hold the lit state from before the filter click.
    paintStrip();
    clickButton (strip.phaser);
    EXPECT_EQ (samples().getInsertType (0), 2);
    EXPECT_EQ (rowWrites.take(), 1);
    EXPECT_EQ (uiEvents.take(), 0) << "the panel was already open";
    EXPECT_EQ (mainBroadcasts.take(), 1) << "the panel follows the new effect";
}

TEST_F (InsertSelectorTest, NoneClearsTheInsertAndHidesThePanelWithoutAMainBroadcast)
{
    samples().setInsertType (2, 4);
    select ({ 2 });
    // Has the panel follow row 2 before the click, so that the click has something to close and
    // the single UI event can be expected.
    controller().updateInsertPanel (2);
    paintStrip();
    forgetBroadcasts();

    clickButton (strip.none);
    EXPECT_EQ (samples().getInsertType (2), 0);
    EXPECT_FALSE (controller().isInsertPanelShown());
    EXPECT_EQ (controller().getUIEvent(), vxm::Controller::insertPanelClosed);
    EXPECT_EQ (uiEvents.take(), 1);
    EXPECT_EQ (mainBroadcasts.take(), 0);
}

TEST_F (InsertSelectorTest, ButtonsShareTheSpareWidthByTheirMeasuredLabels)
{
    const char* labels[] { "None", "Filter", "Phaser", "Reverb", "Delay", "Crush" };
    juce::Component* buttons[] { &strip.none, &strip.filter, &strip.phaser, &strip.reverb, &strip.delay, &strip.bitCrush };

    for (auto scale : uiScales)
    {
        // The scale is set before measuring and before setBounds, since label widths depend on it.
        setScale (scale);
        const auto font = qlw::Fonts::regular().withHeight (qlw::Fonts::readableHeight (15.0f * scale));
        int widths[6], sum = 0;
        for (int i = 0; i < 6; ++i)
            sum += widths[i] = juce::roundToInt (qlw::Utils::getTextWidth (labels[i], font));

        // Six spare pixels give every button one more; five give none and stay empty at the right.
        for (const auto& [spare, each] : { std::pair { 6, 1 }, std::pair { 5, 0 }, std::pair { 100, 16 } })
        {
            // JUCE lays a component out again only when its size changes; the differing spare
            // widths see to that within one scale.
            strip.setBounds (0, 0, sum + spare, 24);
            int x = 0;
            for (int i = 0; i < 6; ++i)
            {
                EXPECT_EQ (buttons[i]->getBounds(), juce::Rectangle<int> (x, 0, widths[i] + each, 24))
                    << labels[i] << " scale " << scale << " spare " << spare;
                // Running the position on from each button's expected width also proves that the
                // buttons touch, with no gaps between them.
                x += widths[i] + each;
            }
            // What can't be divided by six stays at the right: with 100 spare, each button gets 16
            // and 100 - 96 = 4 pixels remain.
            EXPECT_EQ (strip.getWidth() - x, spare - 6 * each);
        }
    }
}

TEST_F (InsertSelectorTest, OnlyTheCrushButtonDrawsARightBorder)
{
    select ({});
    strip.setBounds (0, 0, 600, 30);

    for (juce::Component* button : { static_cast<juce::Component*> (&strip.delay), static_cast<juce::Component*> (&strip.bitCrush) })
    {
        const auto picture = button->createComponentSnapshot (button->getLocalBounds(), true, 1.0f);
        const auto rightEdge = picture.getPixelAt (button->getWidth() - 1, button->getHeight() / 2);
        // Two columns in from the edge lies clear of the border line, so it shows the plain fill
        // to compare with.
        const auto inside = picture.getPixelAt (button->getWidth() - 3, button->getHeight() / 2);
        if (button == &strip.bitCrush)
            EXPECT_NE (rightEdge, inside) << "a half-pixel border line on the right";
        else
            EXPECT_EQ (rightEdge, inside);
        // The left border is drawn by every button.
        EXPECT_NE (picture.getPixelAt (0, button->getHeight() / 2), inside);
    }
}

TEST_F (InsertSelectorTest, PicturesOfTheStripWithEachButtonLit)
{
    juce::Component* buttons[] { &strip.none, &strip.filter, &strip.phaser, &strip.reverb, &strip.delay, &strip.bitCrush };
    select ({ 0 });

    for (auto scale : uiScales)
    {
        setScale (scale);
        // The casts drop any fraction; a scale of 1.5 would give 900 by 45.
        strip.setBounds (0, 0, (int) (600 * scale), (int) (30 * scale));

        for (int type = 0; type < 6; ++type)
        {
            samples().setInsertType (0, type);
            paintStrip(); // the lit state is taken at paint time
            // On the sample editor's own background, as the buttons are seen.
            juce::Image picture (juce::Image::ARGB, strip.getWidth(), strip.getHeight(), true);
            {
                // The inner scope ends the Graphics object, and with it all drawing, before the
                // picture is written out and its pixels are read.
                juce::Graphics g (picture);
                g.fillAll (layout->getColour ("ColourWaveformBG"));
                g.drawImageAt (paintStrip(), 0, 0);
            }
            writeSnapshot (picture, "insert-selector-" + juce::String (type) + "-" + juce::String (scale));

            // The lit button is clearly brighter than its quiet neighbour.
            const auto lit = picture.getPixelAt (buttons[type]->getX() + 3, 3);
            // The neighbour wraps round, so type 5 is compared with button 0.
            const auto quiet = picture.getPixelAt (buttons[(type + 1) % 6]->getX() + 3, 3);
            // Brightness and alpha each run from 0 to 1, and their sum lets a more opaque fill
            // count as brighter too.
            EXPECT_GT (lit.getBrightness() + lit.getAlpha() / 255.0f, quiet.getBrightness() + quiet.getAlpha() / 255.0f)
                << type << " at " << scale;
        }
    }
}
} // namespace

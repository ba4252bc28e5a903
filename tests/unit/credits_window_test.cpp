/*
 * Drives the rolling credits of qlw::About by hand and checks their speed, position, restart,
 * scroll bar and drawing. One direct call of the window's timerCallback stands for one tick, so
 * results depend on the number of calls and not on elapsed time; the on-screen test alone waits
 * for the running timer. The position is the top edge of the text in the window: it starts at the
 * window's height and falls as the text rises. Text is set before the bounds, because the text's
 * height is worked out at layout. The snapshot test steps the dialog's fade and the roll in the
 * same way before it takes a picture.
 */
#include "qlw/uikit/About.h"
#include "qlw/uikit/Modal.h"

#include "tests/common/KitMouse.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/Snapshots.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

namespace
{
// Nothing reads this constant; it exists for the call that initialises it.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using qlw::AboutWindow;

// An unset DISPLAY and an empty one both count as no display.
bool haveDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

// The mouse and the ticks go straight to the window's handlers, with no desktop window involved.
// The credits are never shown in most of these tests, so no timer adds ticks to the counted ones.
struct Credits : ::testing::Test
{
    Credits()
    {
        about.setText ("Credits\nA few lines of credits.\nSecond line.");
        about.setBounds (0, 0, 400, 250);
    }

    AboutWindow& window() { return about.getWindow(); }

    void press (int button) { window().mouseDown (vxmtest::mouseEventAt (window(), { 50, 50 }, button)); }
    void release (int button) { window().mouseUp (vxmtest::mouseEventAt (window(), { 50, 50 }, button)); }

    // Each entry is the speed after its tick, so index 0 already holds one step of change.
    std::vector<float> speedsOver (int ticks)
    {
        std::vector<float> speeds;
        for (int i = 0; i < ticks; ++i)
        {
            window().timerCallback();
            speeds.push_back (window().getSpeed());
        }
        return speeds;
    }

    qlw::About about;
};
} // namespace

TEST_F (Credits, HoldingTheLeftButtonSlowsToAStopAndReleasingDriftsBack)
{
    press (vxmtest::leftButton);
    const auto held = speedsOver (30);
    // From 0.5, a step of 0.05 a tick gives 0.45 at index 0 and 0.05 at index 8.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR (held[(size_t) i], 0.5f - 0.05f * (float) (i + 1), 1.0e-4f) << "tick " << i;
    // The tenth step uses up the whole 0.5, so index 9 is the first at rest. The speed has to stop
    // there: one more step would make it negative and roll the text backwards.
    for (size_t i = 9; i < held.size(); ++i)
        EXPECT_NEAR (held[i], 0.0f, 1.0e-5f) << "stays stopped, tick " << i;

    const auto before = window().getPosition();
    window().timerCallback();
    EXPECT_NEAR (window().getPosition(), before, 1.0e-4f) << "a stopped text does not move";

    release (vxmtest::leftButton);
    // The way back starts from zero, giving 0.05 at index 0 and 0.45 at index 8. Index 9, where
    // the speed arrives at 0.5, is left unchecked, and later ticks may lie up to one step from
    // 0.5, as summed floats need not land on it exactly.
    const auto released = speedsOver (30);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR (released[(size_t) i], 0.05f * (float) (i + 1), 1.0e-4f) << "tick " << i;
    for (size_t i = 10; i < released.size(); ++i)
        EXPECT_NEAR (released[i], 0.5f, 0.05f + 1.0e-4f) << "back at the resting pace, tick " << i;
}

TEST_F (Credits, HoldingTheRightButtonSpeedsUpAndReleasingComesBack)
{
    press (vxmtest::rightButton);
    const auto held = speedsOver (40);
    // Index 22 is the 23rd step: 0.5 + 23 * 0.05 = 1.65. That is still below 1.666, so one more
    // step is taken and the speed rests at 1.7.
    for (int i = 0; i < 23; ++i)
        EXPECT_NEAR (held[(size_t) i], 0.5f + 0.05f * (float) (i + 1), 1.0e-4f) << "tick " << i;
    for (size_t i = 24; i < held.size(); ++i)
        EXPECT_NEAR (held[i], 1.7f, 1.0e-3f) << "levels off just above 1.666, tick " << i;

    release (vxmtest::rightButton);
    const auto released = speedsOver (40);
    // The mirror of the climb: 1.65 at index 0 down to 0.55 at index 22. Index 23 is the arrival
    // at 0.5 and is not checked.
    for (int i = 0; i < 23; ++i)
        EXPECT_NEAR (released[(size_t) i], 1.7f - 0.05f * (float) (i + 1), 1.0e-3f) << "tick " << i;
    for (size_t i = 24; i < released.size(); ++i)
        EXPECT_NEAR (released[i], 0.5f, 0.05f + 1.0e-4f) << "tick " << i;
}

TEST_F (Credits, ALeftPressAfterARightPressSlowsTheText)
{
    press (vxmtest::rightButton);
    // Five ticks raise the speed from 0.5 to 0.75. No tick runs between the release and the left
    // press, so the slowing starts from there.
    speedsOver (5);
    release (vxmtest::rightButton);
    press (vxmtest::leftButton);
    const auto speeds = speedsOver (3);
    EXPECT_LT (speeds[2], speeds[0]);
}

TEST_F (Credits, RestartsFromTheBottomEdgeOnlyOnceTheWholeTextHasLeftTheTop)
{
    auto& w = window();
    const auto bottom = w.getHeight(); // under the credits' first line, which stays put
    const auto textHeight = w.getScroller().getHeight();
    ASSERT_GT (textHeight, 20);
    ASSERT_LT (textHeight, bottom) << "a text shorter than the window";
    EXPECT_EQ (w.getScroller().getY(), bottom) << "starts at the bottom edge";

    // At 0.5 px a tick the top edge needs (bottom + textHeight) / 0.5 ticks to pass -textHeight.
    const auto ticksToLeave = (int) std::ceil (((float) bottom + (float) textHeight) / 0.5f);
    // For example, a height of 200 and a text of 60 need 260 / 0.5 = 520 ticks. The text is then
    // just out of view but has not restarted, which takes the one further tick below.
    for (int i = 0; i < ticksToLeave; ++i)
        w.timerCallback();
    EXPECT_LE (w.getPosition(), (float) -textHeight + 0.01f);
    EXPECT_GE (w.getPosition(), (float) -textHeight - 0.01f) << "still on its way out";
    EXPECT_LT (w.getScroller().getBottom(), 1);

    w.timerCallback();
    EXPECT_FLOAT_EQ (w.getPosition(), (float) bottom) << "back at the bottom edge";
    EXPECT_EQ (w.getScroller().getY(), bottom);

    // A new text restarts at once but keeps the old height until the next layout.
    for (int i = 0; i < 40; ++i)
        w.timerCallback();
    about.setText ("Credits\nOne more line\nand another\nand another\nand another\nand another\nand another");
    EXPECT_FLOAT_EQ (w.getPosition(), (float) bottom);
    EXPECT_EQ (w.getScroller().getHeight(), textHeight);
    // One pixel more than before, because JUCE calls resized only when the size changes; the same
    // bounds again would leave the old text height in place.
    about.setBounds (0, 0, 400, 251);
    EXPECT_GT (w.getScroller().getHeight(), textHeight);
}

TEST_F (Credits, ScrollsOnlyWhileOnScreen)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no display (DISPLAY is unset)";

    EXPECT_FALSE (window().isScrolling()) << "built but not shown";

    juce::Component editor;
    editor.setBounds (0, 0, 500, 500);
    qlw::Modal modal;
    // Added hidden, so that show is what brings the dialog, and the credits in it, on screen.
    editor.addChildComponent (modal);
    modal.setBounds (editor.getLocalBounds());
    editor.addToDesktop (0);
    editor.setVisible (true);

    qlw::Modal::Options options;
    options.flags = qlw::Modal::closeOnClickOutside | qlw::Modal::contentNotInset;
    options.width = 400;
    options.height = 250;
    options.content = &about;
    modal.show (options);
    EXPECT_TRUE (window().isScrolling()) << "shown in the dialog";

    const auto start = window().getPosition();
    // The wait lets the real timer run. Its outcome is not used here, so the same condition is
    // checked again on the next line.
    vxmtest::waitFor ([&] { return window().getPosition() < start - 2.0f; });
    EXPECT_LT (window().getPosition(), start - 2.0f) << "the timer moves the text";

    // Hiding the outermost component is enough to stop the roll, though the dialog itself stays
    // open; showing it again resumes it.
    editor.setVisible (false);
    EXPECT_FALSE (window().isScrolling()) << "window hidden";
    editor.setVisible (true);
    EXPECT_TRUE (window().isScrolling());

    modal.close();
    EXPECT_FALSE (window().isScrolling()) << "dialog closed";

    modal.show (options);
    EXPECT_TRUE (window().isScrolling()) << "shown again";
    modal.close();
    editor.removeFromDesktop();
}

// Credits longer than the dialog: a scroll bar shows where the view is in
// them and follows the roll; the wheel and the bar move the text, never
// further than its first line below the top fade or its last above the
// bottom one, and the roll goes on from there.
TEST (CreditsScrolling, TheWheelAndTheBarMoveTheTextAndTheBarFollowsTheRoll)
{
    const auto credits = juce::String::createStringFromData (BinaryData::about_txt, BinaryData::about_txtSize);
    qlw::About about;
    about.setText (credits);
    about.setBounds (0, 0, 400, 250);
    auto& w = about.getWindow();
    auto& bar = w.getScrollBar();
    // Puts the first line just below the top fade instead of at the bottom edge, which is position
    // topFadeHeight and bar start 0.
    w.showFromTop();

    const auto textHeight = w.getScroller().getHeight();
    // Only the strip between the two fades counts as the visible part, so it is the size of the
    // bar's thumb and the measure of whether the credits fit.
    const auto shown = w.getHeight() - AboutWindow::topFadeHeight - AboutWindow::bottomFadeHeight;
    ASSERT_GT (textHeight, shown) << "the credits fit: nothing to scroll";
    EXPECT_TRUE (bar.isVisible());
    EXPECT_DOUBLE_EQ (bar.getCurrentRangeStart(), 0.0);
    EXPECT_DOUBLE_EQ (bar.getCurrentRangeSize(), (double) shown);
    EXPECT_DOUBLE_EQ (bar.getMaximumRangeLimit(), (double) textHeight);
    EXPECT_GE (bar.getX(), w.getScroller().getRight()) << "the bar lies in the margin, off the text";

    // The first line of the credits is a fixed heading outside the scroller, so the line measured
    // is the first one after it.
    const auto lineHeight = qlw::AboutScroller::layoutText (credits.fromFirstOccurrenceOf ("\n", false, false).trimStart(), 380.0f).getLine (0).getLineBoundsY().getLength();
    const auto wheel = [&] (float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY; // a notch of a mouse on Linux
        w.mouseWheelMove (vxmtest::mouseEventAt (w, { 50.0f, 50.0f }, 0), details);
        // Lets messages posted by the wheel event be handled before the position and the bar are
        // read.
        vxmtest::runPendingMessages();
    };

    const auto top = w.getPosition();
    wheel (-50.0f / 256.0f);
    const auto moved = top - w.getPosition();
    EXPECT_GT (moved, 0.5f * lineHeight) << "a notch down moves the text up by about a line";
    EXPECT_LT (moved, 2.5f * lineHeight);
    EXPECT_NEAR (bar.getCurrentRangeStart(), (double) moved, 1.0) << "the bar follows the wheel";

    // Only one notch down has been made, so five up run into the upper stop.
    for (int i = 0; i < 5; ++i)
        wheel (50.0f / 256.0f);
    EXPECT_FLOAT_EQ (w.getPosition(), (float) AboutWindow::topFadeHeight) << "no further up than the first line";
    for (int i = 0; i < 100; ++i)
        wheel (-50.0f / 256.0f);
    EXPECT_NEAR (w.getPosition() + (float) textHeight, (float) (w.getHeight() - AboutWindow::bottomFadeHeight), 1.0f)
        << "no further down than the last line";

    // The notification must be synchronous, or the position read on the next line could still be
    // the old one. Bar start and position run opposite ways: position = topFadeHeight - start.
    bar.setCurrentRangeStart (40.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (w.getPosition(), (float) (AboutWindow::topFadeHeight - 40)) << "the bar moves the text";

    for (int i = 0; i < 20; ++i)
        w.timerCallback();
    // At 0.5 pixels a tick, 20 ticks add 10, taking the bar from 40 to about 50.
    EXPECT_NEAR (bar.getCurrentRangeStart(), 40.0 + 20 * AboutWindow::restingSpeed, 1.0) << "the roll goes on from there, the bar with it";
}

TEST (CreditsScrolling, CreditsThatFitShowNoBar)
{
    qlw::About about;
    about.setText ("Credits\nA few lines of credits.\nSecond line.");
    about.setBounds (0, 0, 400, 250);
    about.getWindow().showFromTop();
    EXPECT_FALSE (about.getWindow().getScrollBar().isVisible());
}

TEST (CreditsSnapshot, ShowsTheCreditsInTheDialog)
{
    auto text = juce::String::createStringFromData (BinaryData::about_txt, BinaryData::about_txtSize)
                    .replace ("{{versionString}}", "v1.4.1")
                    .replace ("{{VST}}", "");
    const auto picture = juce::ImageCache::getFromMemory (BinaryData::about_png, BinaryData::about_pngSize);

    for (auto scale : vxmtest::uiScales)
    {
        const auto side = (int) (1000 * scale);
        juce::Component editor;
        editor.setSize (side, side);
        // The dialog is given a pointer to this image, so it is declared before the modal and
        // outlives it.
        juce::Image window (juce::Image::ARGB, side, side, true);
        {
            juce::Graphics g (window);
            g.fillAll (juce::Colour (0xFF3A4452));
            g.setColour (juce::Colour (0xFFEFA521));
            for (int x = 0; x < side; x += 40)
                g.fillRect (x, 0, 12, side);
        }

        qlw::Modal modal;
        qlw::About about;
        about.setText (text);
        editor.addChildComponent (modal);
        modal.setBounds (editor.getLocalBounds());
        modal.setImage (picture);

        qlw::Modal::Options options;
        options.image = &window;
        options.flags = qlw::Modal::closeOnClickOutside | qlw::Modal::contentNotInset;
        // The smaller sizes apply only where the side is under 420 for the width or under 270 for
        // the height.
        options.width = juce::jmin (400, side - 20);
        options.height = juce::jmin (250, side - 20);
        options.content = &about;
        modal.show (options);
        // With the timer stopped, the fade advances only through the calls below, and the picture
        // is taken at full backdrop whatever the machine's speed.
        modal.stopTimer();
        while (modal.getBackdropAlpha() < 1.0f)
            modal.timerCallback();

        // Let the text rise into view before taking the picture.
        for (int i = 0; i < 400; ++i)
            about.getWindow().timerCallback();

        // At the resting pace the 400 ticks above move the text by 200 pixels.
        auto image = vxmtest::snapshotComponent (editor, "credits_window_" + juce::String (scale));
        const auto body = modal.getBody().getBounds();
        const auto pictureWidth = modal.getBody().getPictureWidth();
        // Integer division: a body 250 high gives a picture column 83 wide.
        EXPECT_EQ (pictureWidth, body.getHeight() / 3);

        // Some white text pixels right of the picture column.
        int white = 0;
        // The scan starts 20 pixels past the picture column, so bright pixels of the picture are
        // not counted as text.
        for (int y = body.getY(); y < body.getBottom(); ++y)
            for (int x = body.getX() + pictureWidth + 20; x < body.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.8f)
                    ++white;
        EXPECT_GT (white, 100) << scale;
    }
}

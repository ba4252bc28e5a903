// The view selector on a real processor: its menu, sideways drags that step
// through the lists, when a release opens the menu, and what it draws.

#include "tests/common/ShellFixture.h"
#include "ui/shell/ViewSelector.h"

namespace
{
// The value itself is never read. The call that initialises it does the work, while the program's
// globals are being set up.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using vxm::ViewSelector;
using namespace vxmtest;

// JUCE delivers change messages later, from the message loop, and merges those still pending, so
// this counts deliveries and not calls to sendChangeMessage.
struct BroadcastCount : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// The destructor must unregister `broadcasts` while it still exists, because the controller holds
// only a raw pointer to the listener.
class ViewSelectorTest : public ShellTest
{
protected:
    ViewSelectorTest()
    {
        // At 0.666 the selector is 119 by 26 pixels: 119.88 and 26.64, both cut to whole numbers.
        place (0.666f);
        controller().addChangeListener (&broadcasts);
    }

    ~ViewSelectorTest() override { controller().removeChangeListener (&broadcasts); }

    void place (float scale)
    {
        setScale (scale);
        selector.setSize ((int) (180 * scale), (int) (40 * scale));
    }

    // Delivers what is pending, then reads and clears the count. Tests also call it for the
    // clearing alone, to drop broadcasts from their own preparation.
    int takeBroadcasts()
    {
        runPendingMessages();
        return std::exchange (broadcasts.count, 0);
    }

    /** Presses at x = 40 and drags through the given x positions. */
    void drag (std::initializer_list<float> xs)
    {
        // Each call is a fresh press at 40, so no drag continues the one before it.
        const juce::Point<float> down { 40.0f, 10.0f };
        selector.mouseDown (mouseEventAt (selector, down, leftButton()));

        for (const float x : xs)
            selector.mouseDrag (mouseEventAt (selector, { x, 10.0f }, leftButton(), down, true));
    }

    // `mods` decides between a left and a right release; the press position passed along matches
    // the one in drag().
    void release (float x, juce::ModifierKeys mods)
    {
        // A menu's window opens at once; left to run, the loop could close it again.
        selector.mouseUp (mouseEventAt (selector, { x, 10.0f }, mods, { 40.0f, 10.0f }));
    }

    BroadcastCount broadcasts;
    ViewSelector selector { controller() };
};

TEST_F (ViewSelectorTest, MenuListsTheFiveViewsAndAnItemSetsItsView)
{
    const auto menu = selector.buildViewMenu();
    EXPECT_EQ (menuTexts (menu), juce::StringArray ({ "Samples", "Amplitude", "Pitch", "Filter", "Effects" }));
    EXPECT_TRUE (everyItemCanBeChosen (menu));

    juce::PopupMenu::MenuItemIterator items (menu);
    while (items.next())
    {
        EXPECT_FALSE (items.getItem().isTicked);
        EXPECT_TRUE (items.getItem().isEnabled);
    }

    const auto* pitch = findMenuItem (menu, "Pitch");
    ASSERT_NE (pitch, nullptr);
    ASSERT_TRUE (pitch->action != nullptr);
    // Runs the item's callback directly, so no menu window is needed. Pitch is third in the list,
    // hence view 2.
    pitch->action();

    EXPECT_EQ (controller().getView(), 2);
    EXPECT_EQ (processor->getCurrentView(), 2) << "the view lives in the processor, beyond the window";
    EXPECT_EQ (takeBroadcasts(), 1);
}

TEST_F (ViewSelectorTest, ADragStepsOnceForEveryRunOfMoreThanTenPixels)
{
    // The distance counts from the first drag position, 42, and not from the press at 40: 52 - 42
    // = 10 is no step, while 53 - 42 = 11 is one.
    drag ({ 42.0f, 52.0f });
    EXPECT_EQ (controller().getView(), 0) << "10 pixels past the base is not yet a step";

    drag ({ 42.0f, 53.0f });
    EXPECT_EQ (controller().getView(), 1) << "11 pixels steps once";

    drag ({ 42.0f, 72.0f });
    EXPECT_EQ (controller().getView(), 2) << "one event steps once however far it went";

    // Three moves of 11 pixels from view 2 reach 3 and then 4; the third finds no further view.
    drag ({ 42.0f, 53.0f, 64.0f, 75.0f });
    EXPECT_EQ (controller().getView(), 4);

    drag ({ 38.0f, 27.0f, 16.0f });
    EXPECT_EQ (controller().getView(), 2) << "leftwards walks back";
}

TEST_F (ViewSelectorTest, DraggingPastEitherEndSetsNothingButRebases)
{
    takeBroadcasts();
    // From 38 the moves are 18 and 15 pixels left. Both are long enough to step, but view 0 is
    // already the first.
    drag ({ 38.0f, 20.0f, 5.0f });
    EXPECT_EQ (controller().getView(), 0);
    EXPECT_EQ (takeBroadcasts(), 0);

    // Re-based at 5: turning back needs more than 10 pixels from there.
    selector.mouseDrag (mouseEventAt (selector, { 15.0f, 10.0f }, leftButton(), { 40.0f, 10.0f }, true));
    EXPECT_EQ (controller().getView(), 0);
    // 16 - 5 = 11, the first distance beyond ten from the new base.
    selector.mouseDrag (mouseEventAt (selector, { 16.0f, 10.0f }, leftButton(), { 40.0f, 10.0f }, true));
    EXPECT_EQ (controller().getView(), 1);

    controller().setView (4);
    // Drops the broadcast that setView caused, so the zero below speaks for the drag alone.
    takeBroadcasts();
    drag ({ 42.0f, 60.0f, 80.0f });
    EXPECT_EQ (controller().getView(), 4);
    EXPECT_EQ (takeBroadcasts(), 0);
}

TEST_F (ViewSelectorTest, AClickOpensTheMenuAndALeftReleaseAfterADragDoesNot)
{
    drag ({ 41.0f });
    EXPECT_FALSE (selector.isDragging()) << "one pixel is still a click";
    release (41.0f, leftButton());
    EXPECT_EQ (countOpenMenus(), 1);
    juce::PopupMenu::dismissAllActiveMenus();
    // Lets the dismissal finish, so that the next count starts with no menu open.
    runPendingMessages();

    drag ({ 45.0f });
    EXPECT_TRUE (selector.isDragging());
    release (45.0f, leftButton());
    EXPECT_EQ (countOpenMenus(), 0);

    drag ({ 45.0f });
    // The same five-pixel drag as above; only the button differs.
    release (45.0f, rightButton());
    EXPECT_EQ (countOpenMenus(), 1) << "a right click opens the menu even after a drag";
    juce::PopupMenu::dismissAllActiveMenus();
    runPendingMessages();
    EXPECT_EQ (controller().getView(), 0) << "dismissing changes nothing";
}

TEST_F (ViewSelectorTest, DrawsTheNameAndTheMarkerOfEachViewAtEveryScale)
{
    for (const float scale : uiScales)
    {
        place (scale);

        for (int view = 0; view < 5; ++view)
        {
            SCOPED_TRACE (juce::String (scale) + " view " + juce::String (view));
            controller().setView (view);
            const auto image = paintComponent (selector);

            // The marker drops from the underline to the bottom edge at its view's place.
            const float stripX = (float) selector.getWidth() - 25.0f * scale;
            const int markerX = (int) (stripX + ViewSelector::getMarkerOffset (view) * scale);
            // Starts three pixels below the underline so that the line itself is not counted. At a
            // scale of 1 the height is 40, which gives 20 + 2 + 3 = 25 and leaves a strip 15
            // pixels tall.
            const int belowLine = (int) (selector.getHeight() / 2.0f + 2.0f * scale) + 3;
            const juce::Rectangle<int> drop (markerX - 1, belowLine, 3, selector.getHeight() - belowLine);
            EXPECT_GT (countBrightPixels (image, drop, 0.15f), 0);

            // The other places must stay dark. One within three pixels of the drawn marker is
            // skipped, as the two three-pixel strips would touch or overlap.
            for (int other = 0; other < 5; ++other)
            {
                const int otherX = (int) (stripX + ViewSelector::getMarkerOffset (other) * scale);
                if (std::abs (otherX - markerX) > 3)
                    EXPECT_EQ (countBrightPixels (image, { otherX - 1, belowLine, 3, selector.getHeight() - belowLine }, 0.15f), 0);
            }

            // The name sits right of the chevron, within 20·s of text height.
            const juce::Rectangle<int> textArea ((int) (15 * scale) + 2, 0, (int) (60 * scale), selector.getHeight());
            EXPECT_GT (countBrightPixels (image, textArea), 5);

            writeWidgetSnapshot (selector, "view_selector_" + ViewSelector::getViewName (view), scale);
        }
    }
}

TEST_F (ViewSelectorTest, ABroadcastRepaintsWithoutChangingTheView)
{
    controller().setView (3);
    takeBroadcasts();
    // Sent by hand with no change behind it, so any change of view would come from the handling of
    // the broadcast.
    controller().sendChangeMessage();
    runPendingMessages();
    EXPECT_EQ (controller().getView(), 3);

    const auto image = paintComponent (selector);
    EXPECT_GT (countBrightPixels (image, selector.getLocalBounds()), 10);
}

} // namespace

/*
 * Checks JUCE look-and-feel classes in three ways: values are compared with tables, drawing calls
 * go into off-screen images whose pixels are then examined, and real menus and tooltips are opened
 * inside a small editor window. The pixel checks give parts a strong colour and ask extentOf where
 * it landed, or sample points with near. The two tests that open windows skip themselves when
 * there is no display. After dismissing a menu they run the pending messages before going on,
 * because closing finishes on the message loop.
 */
#include "qlw/laf/LeftPopupsLaF.h"
#include "qlw/laf/QLWLaF.h"
#include "qlw/laf/RightPopupsLaF.h"
#include "qlw/laf/SharedLookAndFeel.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/Snapshots.h"

#include <gtest/gtest.h>

namespace
{
// Initialised before main starts the tests. Nothing reads the constant; the call itself is what
// counts, hence the maybe_unused mark.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

// The lighter grey shared by several colour ids. The first test also ties it to Colours::dark, so
// the two cannot drift apart unnoticed.
const auto lit = juce::Colour (0xFF616161);

// Compares the three colour channels one by one and ignores alpha, so a caller that cares about
// transparency must test it separately. The channels are bytes but become int before the
// subtraction, so a negative difference reaches std::abs intact. The tolerance is inclusive: with
// the default of 3, channels of 97 and 100 match while 97 and 101 do not.
bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// The smallest rectangle holding every pixel that passes `test`.
juce::Rectangle<int> extentOf (const juce::Image& image, const std::function<bool (juce::Colour)>& test)
{
    // Stays empty when no pixel passes, which callers read as "this colour was not drawn". The
    // first hit becomes a one-pixel rectangle and later hits widen it: hits at (4, 5) and (15, 14)
    // give x 4, y 5, width 12 and height 10.
    juce::Rectangle<int> extent;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (test (image.getPixelAt (x, y)))
                extent = extent.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : extent.getUnion ({ x, y, 1, 1 });
    return extent;
}

// The alpha floor leaves out the faint edge pixels that antialiasing makes, so a measured extent
// follows the solid part of a shape.
bool isRed (juce::Colour c) { return c.getAlpha() > 100 && c.getRed() > 150 && c.getGreen() < 100 && c.getBlue() < 100; }
bool isBlue (juce::Colour c) { return c.getAlpha() > 100 && c.getBlue() > 150 && c.getRed() < 100 && c.getGreen() < 100; }
// The alpha test is essential here: a cleared image is transparent black with brightness 0 and
// would otherwise count as dark. JUCE takes brightness from the largest channel, so pure blue has
// brightness 1 and the icon is not mistaken for dark ink.
bool isDark (juce::Colour c) { return c.getAlpha() > 100 && c.getBrightness() < 0.35f; }

// A small note icon for menu items.
std::unique_ptr<juce::Drawable> makeIcon()
{
    // Head and stem together are 8 wide and 16 high. The stem runs down to y 13, inside the
    // ellipse, so the two shapes join.
    juce::Path note;
    note.addEllipse (0.0f, 10.0f, 8.0f, 6.0f);
    note.addRectangle (6.0f, 0.0f, 2.0f, 13.0f);
    auto icon = std::make_unique<juce::DrawablePath>();
    icon->setPath (note);
    // Blue is what isBlue looks for, so the icon can be told apart from a dark tick and text.
    icon->setFill (juce::Colours::blue);
    return icon;
}

// A window-sized component that holds the kit's look the way an editor does.
struct TestEditor : juce::Component
{
    // This size puts the centre at (200, 150), which decides the side on which a tooltip opens.
    TestEditor() { setSize (400, 300); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }

    // A member, so that the shared look is held for as long as the editor lives. The
    // SharedLookAndFeel test relies on this when it destroys editors one after the other.
    qlw::SharedLookAndFeel lookAndFeel;
};

// The menu window joins its parent at once. It is read straight away: with no
// focused window on the test display the menu closes itself on its next timer.
juce::Component* openMenuIn (juce::Component& editor, juce::PopupMenu menu)
{
    // showMenuAsync returns no window, so the menu is recognised by the child count going up and
    // is taken to be the last child. If nothing was added the result is nullptr, which callers
    // must check. The caller does not own the window and must not use it once the menu has been
    // dismissed.
    const auto before = editor.getNumChildComponents();
    // The target area has to be in screen coordinates, so the editor's own are converted first.
    menu.showMenuAsync (juce::PopupMenu::Options().withParentComponent (&editor).withTargetScreenArea (
        editor.localAreaToGlobal (juce::Rectangle<int> (20, 20, 1, 1))));
    return editor.getNumChildComponents() > before ? editor.getChildComponent (editor.getNumChildComponents() - 1)
                                                   : nullptr;
}

// Menus and tooltips open through the windowing system.
bool hasDisplay()
{
    // An unset variable takes the empty default, so unset and empty both count as no display.
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

juce::PopupMenu sampleMenu()
{
    juce::PopupMenu menu;
    // The item takes ownership of its drawable, so makeIcon is called afresh for each item that
    // shows one. The ids are non-zero because JUCE reports 0 for a menu closed without a choice.
    menu.addItem (juce::PopupMenu::Item ("Ticked with icon").setID (100).setTicked (true).setImage (makeIcon()));
    menu.addItem (juce::PopupMenu::Item ("Ticked").setID (101).setTicked (true));
    menu.addItem (juce::PopupMenu::Item ("Icon only").setID (102).setImage (makeIcon()));
    menu.addSeparator();
    menu.addItem (juce::PopupMenu::Item ("Disabled").setID (103).setEnabled (false));
    juce::PopupMenu sub;
    sub.addItem (200, "Inside");
    menu.addSubMenu ("More", sub);
    return menu;
}
} // namespace

TEST (QLWLaF, SetsEachOfItsColourIds)
{
    struct Case
    {
        const char* name;
        // The id is paired with the number expected behind it, so a changed JUCE enum fails
        // separately from a wrong colour.
        int id, idValue;
        juce::Colour colour;
    };
    const Case cases[] {
        { "PopupMenu background", juce::PopupMenu::backgroundColourId, 0x1000700, qlw::Colours::light },
        { "PopupMenu text", juce::PopupMenu::textColourId, 0x1000600, juce::Colours::black },
        { "Tooltip background", juce::TooltipWindow::backgroundColourId, 0x1001B00, qlw::Colours::light },
        { "Tooltip text", juce::TooltipWindow::textColourId, 0x1001C00, juce::Colours::black },
        { "Bubble background", juce::BubbleComponent::backgroundColourId, 0x1000AF0, qlw::Colours::light },
        { "Bubble outline", juce::BubbleComponent::outlineColourId, 0x1000AF1, juce::Colours::black },
        { "TextEditor background", juce::TextEditor::backgroundColourId, 0x1000200, qlw::Colours::dark },
        { "TextEditor outline", juce::TextEditor::outlineColourId, 0x1000205, qlw::Colours::dark },
        { "TextEditor focused outline", juce::TextEditor::focusedOutlineColourId, 0x1000206, lit },
        { "TextEditor text", juce::TextEditor::textColourId, 0x1000201, juce::Colours::white },
        { "Caret", juce::CaretComponent::caretColourId, 0x1000204, juce::Colours::white },
        { "TextButton", juce::TextButton::buttonColourId, 0x1000100, qlw::Colours::dark },
        { "TextButton on", juce::TextButton::buttonOnColourId, 0x1000101, lit },
        { "TextButton text off", juce::TextButton::textColourOffId, 0x1000102, juce::Colours::white },
        { "ListBox background", juce::ListBox::backgroundColourId, 0x1002800, qlw::Colours::dark },
        { "ComboBox background", juce::ComboBox::backgroundColourId, 0x1000B00, qlw::Colours::dark },
        { "ComboBox outline", juce::ComboBox::outlineColourId, 0x1000C00, qlw::Colours::light },
        { "ScrollBar thumb", juce::ScrollBar::thumbColourId, 0x1000400, lit },
    };

    qlw::QLWLaF laf;
    // A stock V4 look gives the reference values for the ids that the kit leaves alone.
    const juce::LookAndFeel_V4 plain;
    for (auto& c : cases)
    {
        EXPECT_EQ (c.id, c.idValue) << c.name;
        EXPECT_EQ (laf.findColour (c.id).getARGB(), c.colour.getARGB()) << c.name;
    }

    // JUCE's brighter divides a channel's distance from 255 by 1 plus the amount. A channel of 34
    // is 221 away; 221 / 1.4 is about 157.9, which leaves 97, or 0x61.
    EXPECT_EQ (qlw::Colours::dark.brighter (0.4f), lit);
    // The ids come from different enums, so they are cast to int to give the braced list a single
    // element type.
    for (auto untouched : { (int) juce::ToggleButton::tickColourId, (int) juce::PopupMenu::highlightedBackgroundColourId,
                            (int) juce::ComboBox::arrowColourId, (int) juce::TooltipWindow::outlineColourId })
        EXPECT_EQ (laf.findColour (untouched), plain.findColour (untouched));
}

TEST (QLWLaF, DrawsInTheKitsTypefaceAndSizes)
{
    qlw::QLWLaF laf;
    juce::Slider slider;

    // A font made without naming a typeface must resolve to the kit's regular one, so components
    // that never choose a font still get it.
    EXPECT_EQ (laf.getTypefaceForFont (juce::Font (14.0f))->getName(), qlw::Fonts::regular().getTypefaceName());
    EXPECT_EQ (laf.getSliderPopupFont (slider).getTypefaceName(), qlw::Fonts::semiBold().getTypefaceName());
    EXPECT_FLOAT_EQ (laf.getSliderPopupFont (slider).getHeight(), 12.0f);

    qlw::LeftPopupsLaF left;
    qlw::RightPopupsLaF right;
    // Holds a reference, so copying a Case into the list does not slice the look and the virtual
    // call reaches the variant.
    struct Case { juce::LookAndFeel& laf; int placement; };
    // The placements are JUCE's bubble flags, where 4 is left and 8 is right. The base look allows
    // both, 4 | 8 = 12, and each variant keeps one of them.
    for (auto [lookAndFeel, placement] : { Case { laf, 12 }, Case { left, 4 }, Case { right, 8 } })
        EXPECT_EQ (lookAndFeel.getSliderPopupPlacement (slider), placement);
    EXPECT_EQ (left.getSliderPopupFont (slider), laf.getSliderPopupFont (slider)) << "the variants differ only in placement";
}

TEST (QLWLaF, TickFillsTheTickBoxInsideItsMargins)
{
    qlw::QLWLaF laf;
    // For a height of 1 the tick should be centred near (1, 1) and be about 2 wide, so it runs
    // from roughly 0 to 2 across.
    const auto bounds = laf.getTickShape (1.0f).getBounds();
    EXPECT_NEAR (bounds.getCentreX(), 1.0f, 0.15f);
    EXPECT_NEAR (bounds.getCentreY(), 1.0f, 0.15f);
    EXPECT_NEAR (bounds.getWidth(), 2.0f, 0.4f);

    juce::ToggleButton button;
    button.setLookAndFeel (&laf);
    // The tick and the outline use different colour ids. Setting them to red and blue lets both be
    // measured in the same image.
    button.setColour (juce::ToggleButton::tickColourId, juce::Colours::red);
    button.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colours::blue);

    for (bool ticked : { true, false })
    {
        // The last argument clears the image to transparent, so whatever passes a colour test was
        // drawn in this pass.
        juce::Image image (juce::Image::ARGB, 20, 20, true);
        juce::Graphics g (image);
        // The four flags are ticked, enabled, highlighted and pressed. The outline is expected in
        // the disabled tick colour even though the box is enabled.
        laf.drawTickBox (g, button, 0.0f, 0.0f, 20.0f, 20.0f, ticked, true, false, false);

        EXPECT_EQ (extentOf (image, isBlue), juce::Rectangle<int> (0, 0, 20, 20)) << "square outline";
        // In the 20 by 20 box the tick covers x 4 to 16 and y 5 to 15, which leaves margins of 4
        // at the sides and 5 above and below.
        if (ticked)
            EXPECT_EQ (extentOf (image, isRed), juce::Rectangle<int> (4, 5, 12, 10));
        else
            EXPECT_TRUE (extentOf (image, isRed).isEmpty());
    }
    // A look must not be destroyed while a component still uses it. The button is declared after
    // laf and would go first anyway; detaching it keeps this true if the declarations are
    // reordered.
    button.setLookAndFeel (nullptr);
}

TEST (QLWLaF, ComboArrowSitsNearTheRightEdge)
{
    struct Case { int width, height; juce::Rectangle<float> arrow; };
    // The expected numbers share one pattern: the top is 0.4 of the box height, the arrow is 1.33
    // times as wide as high, and its left edge lies 2.5 arrow heights from the right end. For 100
    // by 20 that gives 0.4 * 20 = 8, 1.33 * 5 = 6.65 and 100 - 2.5 * 5 = 87.5.
    const Case cases[] {
        { 100, 20, { 87.5f, 8.0f, 6.65f, 5.0f } },
        { 120, 24, { 105.0f, 9.6f, 7.98f, 6.0f } },
        { 80, 30, { 60.625f, 12.0f, 10.3075f, 7.75f } },
        { 60, 13, { 51.5625f, 5.2f, 4.48875f, 3.375f } },
    };

    for (auto& c : cases)
    {
        const auto arrow = qlw::QLWLaF::getComboArrowArea (c.width, c.height);
        EXPECT_NEAR (arrow.getX(), c.arrow.getX(), 1e-4) << c.height;
        EXPECT_NEAR (arrow.getY(), c.arrow.getY(), 1e-4) << c.height;
        EXPECT_NEAR (arrow.getWidth(), c.arrow.getWidth(), 1e-4) << c.height;
        EXPECT_NEAR (arrow.getHeight(), c.arrow.getHeight(), 1e-4) << c.height;
    }

    // Drawn: the arrow points down in the arrow colour, enabled boxes strongly, disabled faintly.
    qlw::QLWLaF laf;
    juce::ComboBox box;
    box.setLookAndFeel (&laf);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
    box.setBounds (0, 0, 100, 20);
    for (bool enabled : { true, false })
    {
        box.setEnabled (enabled);
        juce::Image image (juce::Image::ARGB, 100, 20, true);
        juce::Graphics g (image);
        laf.drawComboBox (g, 100, 20, false, 0, 0, 100, 20, box);

        // In a 100 by 20 box the arrow spans about x 87.5 to 94.2 and y 8 to 13. So (90, 8) lies
        // on its flat top, (90, 15) just below the tip, and (50, 10) in the plain background.
        const auto top = image.getPixelAt (90, 8), tip = image.getPixelAt (90, 15), inside = image.getPixelAt (50, 10);
        EXPECT_TRUE (near (inside, qlw::Colours::dark));
        // The two brightness ranges do not overlap, so an arrow drawn alike in both states fails
        // one of the passes.
        EXPECT_GT (top.getBrightness(), enabled ? 0.8f : 0.25f);
        EXPECT_LT (top.getBrightness(), enabled ? 1.0f : 0.4f);
        EXPECT_TRUE (near (tip, qlw::Colours::dark, 30)) << "below the arrow's tip";
        EXPECT_TRUE (image.getPixelAt (0, 10).getBrightness() > 0.5f) << "outlined";
    }
    box.setLookAndFeel (nullptr);
}

TEST (QLWLaF, TooltipOpensAwayFromThePointerAndMirrorsPastTheCentre)
{
    qlw::QLWLaF laf;
    const juce::String text ("Cutoff of the global filter");
    const auto layout = qlw::layoutTooltipText (text, juce::Colours::black);
    // The tip is the laid-out text plus 14 across and 6 down, cut to whole pixels after adding.
    // Adding to an already truncated size would round differently in a look that does the same
    // sum.
    const auto w = (int) (layout.getWidth() + 14.0f), h = (int) (layout.getHeight() + 6.0f);
    const juce::Rectangle<int> screen (0, 0, 1000, 800);

    struct Case { const char* where; juce::Point<int> pointer; juce::Point<int> topLeft; };
    // Up to and including the centre line the tip opens 24 right of and 6 below the pointer. Past
    // it, the tip moves to the other side, with gaps of 12 and 6. On a 1000 by 800 screen, x 500
    // gives 524, while x 501 gives 501 - (w + 12). The two axes are decided separately, as the
    // mixed corners show.
    const Case cases[] {
        { "top left", { 100, 100 }, { 124, 106 } },
        { "top right", { 900, 100 }, { 900 - (w + 12), 106 } },
        { "bottom left", { 100, 700 }, { 124, 700 - (h + 6) } },
        { "bottom right", { 900, 700 }, { 900 - (w + 12), 700 - (h + 6) } },
        { "on the centre lines", { 500, 400 }, { 524, 406 } },
        { "just past them", { 501, 401 }, { 501 - (w + 12), 401 - (h + 6) } },
    };

    for (auto& c : cases)
        EXPECT_EQ (laf.getTooltipBounds (text, c.pointer, screen), juce::Rectangle<int> (c.topLeft.x, c.topLeft.y, w, h))
            << c.where;

    // Kept on a small screen area.
    const juce::Rectangle<int> small (0, 0, 200, 300);
    // Guards the case itself: x 90 is left of the centre at 100, so the tip would start at 114. If
    // it were narrow enough to fit there, the check that it is pushed back to end at 200 would
    // prove nothing.
    ASSERT_GT (90 + 24 + w, 200);
    const auto kept = laf.getTooltipBounds (text, { 90, 10 }, small);
    EXPECT_TRUE (small.contains (kept));
    EXPECT_EQ (kept.getRight(), 200);

    EXPECT_LE (layout.getWidth(), 400.0f);
    // Six copies make the line too long for the 400 limit, so the layout has to break it.
    const auto longLayout = qlw::layoutTooltipText (juce::String::repeatedString (text + " ", 6), juce::Colours::black);
    EXPECT_LE (longLayout.getWidth(), 400.0f);
    EXPECT_GT (longLayout.getNumLines(), 1) << "long tips wrap";
}

TEST (QLWLaF, PopupItemGivesTheTickItsOwnColumnBesideAnIcon)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> area;
        bool hasIcon;
        juce::Rectangle<float> tick, icon;
        int textLeft;
    };
    // With an icon, tick and icon stand side by side, 2 apart: the tick ends at 4 + 11 = 15 and
    // the icon starts at 17. Without one, the tick is centred in the space an icon would take: 6 +
    // 0.2 * 17 = 9.4, with a width of 0.6 * 17 = 10.2. The text then starts where that space ends,
    // at 23.
    const Case cases[] {
        { "with icon", { 0, 0, 200, 24 }, true, { 4.0f, 1.0f, 11.0f, 22.0f }, { 17.0f, 1.0f, 17.0f, 22.0f }, 42 },
        { "without icon", { 0, 0, 200, 24 }, false, { 9.4f, 1.0f, 10.2f, 22.0f }, { 6.0f, 1.0f, 17.0f, 22.0f }, 23 },
        { "narrow with icon", { 0, 0, 60, 14 }, true, { 2.0f, 1.0f, 6.0f, 12.0f }, { 10.0f, 1.0f, 9.0f, 12.0f }, 24 },
    };

    for (auto& c : cases)
    {
        const auto columns = qlw::QLWLaF::getPopupItemColumns (c.area, c.hasIcon);
        for (auto [got, expected] : { std::pair { columns.tick, c.tick }, std::pair { columns.icon, c.icon } })
        {
            EXPECT_NEAR (got.getX(), expected.getX(), 1e-4) << c.what;
            EXPECT_NEAR (got.getWidth(), expected.getWidth(), 1e-4) << c.what;
            EXPECT_NEAR (got.getY(), expected.getY(), 1e-4) << c.what;
            EXPECT_NEAR (got.getHeight(), expected.getHeight(), 1e-4) << c.what;
        }
        EXPECT_EQ (columns.text.getX(), c.textLeft) << c.what;
    }

    // Drawn: the tick left of the icon, the icon in its column, the text after both.
    qlw::QLWLaF laf;
    const auto icon = makeIcon();
    for (bool withIcon : { true, false })
    {
        juce::Image image (juce::Image::ARGB, 200, 24, true);
        juce::Graphics g (image);
        // The light fill is opaque and does not count as dark, so isDark picks out the ink drawn
        // on top of it.
        g.fillAll (laf.findColour (juce::PopupMenu::backgroundColourId));
        // The flags mean: not a separator, active, not highlighted, ticked, no submenu. The last
        // nullptr leaves the text colour to the look.
        laf.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, true, false, "Item", {},
                               withIcon ? icon.get() : nullptr, nullptr);

        const auto columns = qlw::QLWLaF::getPopupItemColumns ({ 0, 0, 200, 24 }, withIcon);
        // Cutting the image off where the text begins leaves the tick as the dark ink, since the
        // icon is blue. The clip starts at x 0, so its coordinates still match the columns.
        const auto tickInk = extentOf (image.getClippedImage ({ 0, 0, columns.text.getX(), 24 }), isDark);
        ASSERT_FALSE (tickInk.isEmpty());
        // One pixel of slack allows for ink that antialiasing spreads past the fractional column
        // edges.
        EXPECT_TRUE (columns.tick.expanded (1.0f).contains (tickInk.toFloat())) << withIcon;
        // An icon that was not drawn also fails here: its extent is empty at the origin, outside a
        // column that starts at x 17.
        if (withIcon)
            EXPECT_TRUE (columns.icon.contains (extentOf (image, isBlue).toFloat()));
        EXPECT_FALSE (extentOf (image.getClippedImage ({ columns.text.getX(), 0, 100, 24 }), isDark).isEmpty());
    }
}

TEST (QLWLaF, SnapshotsOfAMenuAndATooltip)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (export DISPLAY=:99)";

    TestEditor editor;
    auto* window = openMenuIn (editor, sampleMenu());
    ASSERT_NE (window, nullptr);
    for (auto scale : vxmtest::uiScales)
    {
        const auto image = window->createComponentSnapshot (window->getLocalBounds(), true, scale);
        vxmtest::writeSnapshot (image, "laf_popup_menu_" + juce::String (scale));
        // Light menu background in the margin below the first item.
        EXPECT_TRUE (near (image.getPixelAt (image.getWidth() - 3, image.getHeight() / 2), qlw::Colours::light.withAlpha (1.0f), 40));
    }
    // The window pointer is dead after this. The messages are run so that the menu has gone before
    // the tooltip opens.
    juce::PopupMenu::dismissAllActiveMenus();
    vxmtest::runPendingMessages();

    juce::TooltipWindow tooltip (&editor);
    tooltip.displayTip (editor.localPointToGlobal (juce::Point<int> (60, 60)), "Length of each step, in sixteenths");
    vxmtest::runPendingMessages();
    ASSERT_TRUE (tooltip.isVisible());
    // The pointer at (60, 60) is left of and above the editor's centre, so the tip opens at 60 +
    // 24 and 60 + 6, the same offsets getTooltipBounds is tested for.
    EXPECT_EQ (tooltip.getPosition(), juce::Point<int> (84, 66));
    for (auto scale : vxmtest::uiScales)
    {
        const auto image = tooltip.createComponentSnapshot (tooltip.getLocalBounds(), true, scale);
        vxmtest::writeSnapshot (image, "laf_tooltip_" + juce::String (scale));
        // Between the outline and the text, in layout coordinates.
        const auto margin = image.getPixelAt ((int) (4.0f * scale), image.getHeight() / 2);
        EXPECT_TRUE (near (margin, qlw::Colours::light.withAlpha (1.0f), 40)) << scale << " " << margin.toString();
    }
    tooltip.hideTip();
}

TEST (SharedLookAndFeel, ClosingOneEditorLeavesTheOthersInTheKitsLook)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (export DISPLAY=:99)";

    // Both closing orders are tried, since a look tied to the first or to the latest editor would
    // break in just one of them. Both editors are gone at the end of a pass, so the next pass sets
    // up the shared look again.
    for (bool closeFirstOpened : { true, false })
    {
        auto first = std::make_unique<TestEditor>();
        auto second = std::make_unique<TestEditor>();
        EXPECT_EQ (&first->lookAndFeel.get(), &second->lookAndFeel.get()) << "one look for the process";

        // Bound before the other editor is reset, and to the one that stays, so the reference
        // remains valid until the end of the pass.
        auto& survivor = closeFirstOpened ? *second : *first;
        (closeFirstOpened ? first : second).reset();
        // Lets work that closing the editor left on the message loop happen before the survivor is
        // tested.
        vxmtest::runPendingMessages();

        auto* window = openMenuIn (survivor, sampleMenu());
        ASSERT_NE (window, nullptr);
        // Nothing here sets a look on the menu, so finding the kit's class shows that it still
        // reaches new windows.
        EXPECT_NE (dynamic_cast<qlw::QLWLaF*> (&window->getLookAndFeel()), nullptr);
        const auto image = window->createComponentSnapshot (window->getLocalBounds());
        EXPECT_TRUE (near (image.getPixelAt (image.getWidth() - 3, image.getHeight() / 2), qlw::Colours::light.withAlpha (1.0f), 40))
            << "menu background";
        juce::PopupMenu::dismissAllActiveMenus();
        vxmtest::runPendingMessages();

        juce::TooltipWindow tooltip (&survivor);
        EXPECT_NE (dynamic_cast<qlw::QLWLaF*> (&tooltip.getLookAndFeel()), nullptr);

        (closeFirstOpened ? second : first).reset();
    }

    // The last editor gone, JUCE's own default is back and nothing points at a dead look-and-feel.
    EXPECT_EQ (dynamic_cast<qlw::QLWLaF*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST (QLWLaF, ButtonsEditorsBubblesResizersAndRingsDrawWithThePalette)
{
    qlw::QLWLaF laf;
    const auto brightness = [] (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getBrightness(); };

    // Buttons joined in a row share an edge: only free sides get the light line.
    juce::TextButton button;
    button.setLookAndFeel (&laf);
    button.setBounds (0, 0, 40, 20);
    // No edges joined, then left and top together. As the two change together, leftFree below
    // stands for the top edge as well.
    for (int edges : { 0, (int) juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnTop })
    {
        button.setConnectedEdges (edges);
        juce::Image image (juce::Image::ARGB, 40, 20, true);
        juce::Graphics g (image);
        laf.drawButtonBackground (g, button, qlw::Colours::dark, false, false);

        const bool leftFree = (edges & juce::Button::ConnectedOnLeft) == 0;
        // The border pixel is compared with one two pixels further in. It must be clearly brighter
        // when the side is free and must not be when the side is joined.
        EXPECT_EQ (brightness (image, 0, 10) > brightness (image, 2, 10) + 0.1f, leftFree) << edges;
        EXPECT_EQ (brightness (image, 20, 0) > brightness (image, 20, 2) + 0.1f, leftFree) << edges;
        EXPECT_TRUE (near (image.getPixelAt (20, 18), qlw::Colours::dark)) << "plain dark below two thirds";
    }
    button.setLookAndFeel (nullptr);

    // A text editor without focus gets the shadow only; a disabled one nothing.
    juce::TextEditor editor;
    // Red would show the focused outline and blue the shadow, so the image tells which of them was
    // painted. The editor is never given focus, so red must be missing in both passes.
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::red);
    editor.setColour (juce::TextEditor::shadowColourId, juce::Colours::blue);
    for (bool enabled : { true, false })
    {
        editor.setEnabled (enabled);
        juce::Image image (juce::Image::ARGB, 60, 20, true);
        juce::Graphics g (image);
        laf.drawTextEditorOutline (g, 60, 20, editor);
        EXPECT_TRUE (extentOf (image, isRed).isEmpty());
        // The alpha limit is 20 here, not the 100 of isBlue, so that a faint shadow is still
        // found.
        EXPECT_EQ (! extentOf (image, [] (juce::Colour c) { return c.getAlpha() > 20 && c.getBlue() > 150; }).isEmpty(), enabled)
            << "bevel shadow";
    }

    // BubbleComponent is abstract, so these two overrides are the least needed to create one. The
    // body rectangle is passed to drawBubble directly.
    struct Bubble : juce::BubbleComponent
    {
        void getContentSize (int& w, int& h) override { w = 40; h = 16; }
        void paintContent (juce::Graphics&, int, int) override {}
    } bubble;
    bubble.setLookAndFeel (&laf);
    {
        juce::Image image (juce::Image::ARGB, 80, 40, true);
        juce::Graphics g (image);
        // The tip is at (5, 20) and the body covers x 20 to 70 and y 5 to 35. The samples hit the
        // middle of the body, its top edge, the arrow between tip and body, and the empty space
        // above the arrow.
        laf.drawBubble (g, bubble, { 5.0f, 20.0f }, { 20.0f, 5.0f, 50.0f, 30.0f });
        EXPECT_TRUE (near (image.getPixelAt (45, 20), qlw::Colours::light.withAlpha (1.0f)));
        EXPECT_TRUE (isDark (image.getPixelAt (45, 5))) << "black outline";
        EXPECT_GT (image.getPixelAt (12, 20).getAlpha(), 100) << "the arrow reaches towards the tip";
        EXPECT_EQ (image.getPixelAt (12, 8).getAlpha(), 0);
    }
    bubble.setLookAndFeel (nullptr);

    for (bool over : { false, true })
    {
        juce::Image image (juce::Image::ARGB, 20, 20, true);
        juce::Graphics g (image);
        laf.drawCornerResizer (g, 20, 20, over, false);
        // The sample at (15, 15) is in the lower right half, which is filled. The one at (4, 4) is
        // across the diagonal and must stay transparent.
        EXPECT_EQ (image.getPixelAt (15, 15), over ? juce::Colour (0xFF797979) : qlw::Colours::grey);
        EXPECT_EQ (image.getPixelAt (4, 4).getAlpha(), 0);
    }

    for (float progress : { 0.0f, 0.25f })
    {
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        // A diameter of 30 centred on (20, 20) puts the top of the ring at (20, 5) and the bottom
        // at (20, 35). An eighth of a turn clockwise is 15 * 0.707 = 10.6 along both axes, close
        // to (30, 9). A progress of 0.25 covers the first two points but not the bottom.
        qlw::drawProgressRing (g, 40, 40, 30.0f, progress);
        EXPECT_TRUE (near (image.getPixelAt (20, 5), progress > 0.0f ? qlw::Colours::blue : qlw::Colours::ringTrack, 20))
            << "top of the ring";
        EXPECT_TRUE (near (image.getPixelAt (30, 9), progress > 0.0f ? qlw::Colours::blue : qlw::Colours::ringTrack, 40))
            << "an eighth of a turn on, clockwise";
        EXPECT_TRUE (near (image.getPixelAt (20, 35), qlw::Colours::ringTrack, 20)) << "not reached";
    }
}

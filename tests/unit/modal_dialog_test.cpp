/*
 * Shows Modal dialogs and checks what comes of it: the body's size and place, where buttons and
 * content go, which clicks close the dialog and what result reaches the callback. The dialog tests
 * share the ModalDialog fixture, fill Modal::Options, call show and set onResult after it, because
 * a show over a callback that is still set reports replaced to it. Clicks go in through mouseUp or
 * triggerClick, and after triggerClick the message loop has to run before a result arrives. The
 * last tests cover LeftClickOnly and paint whole dialogs at several scales.
 */
#include "qlw/uikit/LeftClickOnly.h"
#include "qlw/uikit/Modal.h"
#include "qlw/utility/QlwShared.h"

#include "tests/common/KitMouse.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/Snapshots.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

namespace
{
// Nothing reads this constant. It exists for the call in its initialiser, which runs while the
// program sets up its statics, before the first test.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using qlw::Modal;

// A window picture full of fine detail, so blurring it shows plainly.
juce::Image busyWindow (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xFF303844));
    g.setColour (juce::Colour (0xFFEFA521));
    // Draws 4 by 4 squares 8 apart, with every other row of squares shifted by 4: y = 0 starts at
    // x = 0, y = 8 at x = 4. The lines between two rows of squares stay background, so amber
    // covers a quarter of the picture.
    for (int y = 0; y < height; y += 8)
        for (int x = (y / 8) % 2 * 4; x < width; x += 8)
            g.fillRect (x, y, 4, 4);
    return image;
}

// Mean squared difference between horizontal neighbours' brightness in an area:
// large for sharp detail, small once blurred.
double localVariance (const juce::Image& image, juce::Rectangle<int> area)
{
    // The inner loop starts one column in, so that the left neighbour still lies inside the area.
    double sum = 0.0;
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX() + 1; x < area.getRight(); ++x)
        {
            const auto d = (double) image.getPixelAt (x, y).getBrightness() - image.getPixelAt (x - 1, y).getBrightness();
            sum += d * d;
            ++count;
        }
    // An area that is empty or one column wide has no pairs and gives 0 instead of a division by
    // zero.
    return count > 0 ? sum / count : 0.0;
}

// A modal that fills a 1000 by 1000 owner, and a callback that collects results. The owner is
// declared before the modal, so the modal is destroyed first and leaves a parent that still
// exists.
struct ModalDialog : ::testing::Test
{
    ModalDialog()
    {
        owner.setSize (1000, 1000);
        // addChildComponent adds the modal without making it visible, so a visible modal in a test
        // comes from show.
        owner.addChildComponent (modal);
        modal.setBounds (owner.getLocalBounds());
    }

    Modal::Options options (int flags, int width = 400, int height = 250)
    {
        Modal::Options o;
        o.flags = flags;
        o.width = width;
        o.height = height;
        return o;
    }

    // Calls the handler directly with a release and no press before it, so the release alone has
    // to decide. The point is in the modal's coordinates, not the body's.
    void releaseOnModal (juce::Point<float> at, int button)
    {
        modal.mouseUp (vxmtest::mouseEventAt (modal, at, button));
    }

    juce::Rectangle<int> body() { return modal.getBody().getBounds(); }

    juce::Component owner;
    Modal modal;
    std::vector<Modal::results> results;
    // Tests assign a copy of this to modal.onResult, so when close empties the modal's callback
    // this one can be used again for the next show.
    std::function<void (Modal::results, Modal*)> record = [this] (Modal::results r, Modal*) { results.push_back (r); };
};
} // namespace

// The body takes the larger of the height asked for and the height its parts need, and is then
// capped at the modal's height. The parts are 20 for the margins, 30 for a title and 25 for a
// button row, whether that row holds one button or two.
TEST_F (ModalDialog, BodyHeightGrowsToWhatTitleMessageAndButtonsNeedWithinTheModal)
{
    const auto longMessage = juce::String::repeatedString ("Lorem ipsum dolor sit amet. ", 40);

    struct Case
    {
        const char* what;
        int modalHeight, flags, width, height;
        juce::String message;
        int expectedHeight; // -1: what the message needs
        bool ok, cancel;
    };
    // Heights of 10 and 40 are too low on purpose, so the needed height wins: OK and Cancel
    // without a title need 20 + 25 = 45. The first case asks for 250 where 75 would do and keeps
    // its 250. The last case repeats the long message in a modal only 100 high, which sets the
    // limit.
    const Case cases[] {
        { "content prompt: title and OK", 1000, 9, 400, 250, {}, 250, true, false },
        { "short body grows to 20 + 30 + 25", 1000, 9, 400, 40, {}, 75, true, false },
        { "no title, no buttons", 1000, 16, 300, 10, {}, 20, false, false },
        { "OK and Cancel", 1000, 3, 300, 10, {}, 45, true, true },
        { "Cancel alone", 1000, 2, 300, 10, {}, 45, false, true },
        { "long message", 1000, 16 | 8 | 1, 300, 10, longMessage, -1, true, false },
        { "long message capped by a low modal", 100, 16 | 8 | 1, 300, 10, longMessage, 100, true, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new modal for each case, so no height, flag or button state carries over from the case
        // before.
        Modal m;
        m.setBounds (0, 0, 1000, c.modalHeight);
        auto o = options (c.flags, c.width, c.height);
        o.message = c.message;
        m.show (o);

        // measureMessage is given the full body width, not the narrower width of the text area.
        const auto expected = c.expectedHeight >= 0 ? c.expectedHeight
                                                    : Modal::measureMessage (c.message, c.width) + 20 + 30 + 25;
        EXPECT_EQ (m.getBody().getHeight(), expected);
        EXPECT_EQ (m.getBody().getWidth(), c.width);
        EXPECT_EQ (m.getOKButton().isVisible(), c.ok);
        EXPECT_EQ (m.getCancelButton().isVisible(), c.cancel);
        EXPECT_TRUE (m.isVisible());
    }

    EXPECT_EQ (Modal::measureMessage ({}, 400), 0);
    // The same text wraps into more lines when it has half the width.
    EXPECT_GT (Modal::measureMessage (longMessage, 200), Modal::measureMessage (longMessage, 400));
}

TEST_F (ModalDialog, OKSitsTenPixelsInFromTheRightWithCancelTenPixelsToItsLeft)
{
    modal.show (options (Modal::showOK | Modal::showCancel, 400, 200));
    const auto& ok = modal.getOKButton();
    const auto& cancel = modal.getCancelButton();

    // Centred in the 1000 by 1000 modal: x = (1000 - 400) / 2 = 300 and y = (1000 - 200) / 2 =
    // 400. OK therefore ends at x = 690 and y = 590, and Cancel ends 10 before OK starts.
    EXPECT_EQ (body(), juce::Rectangle<int> (300, 400, 400, 200));
    EXPECT_EQ (ok.getRight(), body().getRight() - 10);
    EXPECT_EQ (cancel.getRight(), ok.getX() - 10);
    EXPECT_EQ (ok.getBottom(), body().getBottom() - 10);
    EXPECT_EQ (cancel.getY(), ok.getY());
    EXPECT_EQ (ok.getHeight(), 14);
    EXPECT_GT (cancel.getWidth(), ok.getWidth()) << "sized to their labels";

    // Shown again without a close, so the buttons have to be laid out anew for the new flags. The
    // references taken above still point to the same buttons.
    modal.show (options (Modal::showCancel));
    EXPECT_EQ (cancel.getRight(), body().getRight() - 10) << "Cancel alone takes OK's place";
}

TEST_F (ModalDialog, OnlyALeftReleaseOutsideTheBodyWithTheFlagCloses)
{
    modal.show (options (Modal::closeOnClickOutside | Modal::contentNotInset));
    modal.onResult = record;

    // The default body spans x 300 to 700 and y 375 to 625, so (10, 10) is well outside it.
    releaseOnModal ({ 10, 10 }, vxmtest::rightButton);
    releaseOnModal ({ 10, 10 }, vxmtest::middleButton);
    EXPECT_TRUE (results.empty());
    EXPECT_TRUE (modal.isVisible());

    releaseOnModal ({ 10, 10 }, vxmtest::leftButton);
    EXPECT_EQ (results, std::vector<Modal::results> { Modal::clickedOutside });
    EXPECT_FALSE (modal.isVisible());
    EXPECT_FALSE ((bool) modal.onResult) << "close empties the callback";

    // Without the flag a click outside does nothing.
    results.clear();
    modal.show (options (Modal::showOK | Modal::showTitle));
    // The callback has to be set again, because the close above emptied it.
    modal.onResult = record;
    releaseOnModal ({ 10, 10 }, vxmtest::leftButton);
    EXPECT_TRUE (results.empty());
    EXPECT_TRUE (modal.isVisible());

    // A click on the body goes to the body, not to the modal.
    EXPECT_EQ (modal.getComponentAt (body().getCentre()), &modal.getBody());
    EXPECT_EQ (modal.getComponentAt (10, 10), &modal);
}

TEST_F (ModalDialog, ButtonsReportTheirResultAndClose)
{
    for (auto [button, expected] : { std::pair<juce::Button*, Modal::results> { &modal.getOKButton(), Modal::okClicked },
                                     { &modal.getCancelButton(), Modal::cancelClicked } })
    {
        results.clear();
        modal.show (options (Modal::showOK | Modal::showCancel));
        modal.onResult = record;
        // triggerClick posts the click instead of running it at once, so the result arrives only
        // when the message loop runs. If the wait runs out, the comparison below fails on an empty
        // list.
        button->triggerClick();
        vxmtest::waitFor ([&] { return ! results.empty(); });
        EXPECT_EQ (results, std::vector<Modal::results> { expected });
        EXPECT_FALSE (modal.isVisible());
    }

    // A late click after close reaches nobody.
    modal.getOKButton().triggerClick();
    // The posted click has to be delivered first, or the count below would hold simply because
    // nothing had happened yet. The one result left is the Cancel click from the last turn of the
    // loop.
    vxmtest::runPendingMessages();
    EXPECT_EQ (results.size(), 1u);
}

TEST_F (ModalDialog, ShowingOverAStillSetCallbackReportsReplacedOnce)
{
    modal.show (options (Modal::showOK));
    modal.onResult = record;

    // The first dialog is still up with its callback set, so this show tells that caller its
    // dialog was replaced. Unlike close, it leaves the callback in place.
    modal.show (options (Modal::showOK | Modal::showCancel));
    EXPECT_EQ (results, std::vector<Modal::results> { Modal::replaced });
    EXPECT_TRUE ((bool) modal.onResult) << "kept until the new caller replaces it";

    std::vector<Modal::results> second;
    modal.onResult = [&] (Modal::results r, Modal*) { second.push_back (r); };
    modal.getCancelButton().triggerClick();
    vxmtest::waitFor ([&] { return ! second.empty(); });
    // The first caller stays at its one replaced result and hears nothing of the Cancel click,
    // which belongs to the second dialog.
    EXPECT_EQ (results.size(), 1u);
    EXPECT_EQ (second, std::vector<Modal::results> { Modal::cancelClicked });
}

// The callback runs while the OK click is still being handled. The closing that belongs to that
// click must not hide the dialog opened inside the callback, take away its content or empty its
// new callback.
TEST_F (ModalDialog, AResultCallbackThatOpensTheNextDialogKeepsItOpen)
{
    juce::Label next;
    modal.show (options (Modal::showOK));
    modal.onResult = [&] (Modal::results r, Modal* m)
    {
        results.push_back (r);
        auto o = options (Modal::showOK | Modal::showTitle);
        o.content = &next;
        // Cleared before show, which would otherwise report replaced to this same callback and so
        // open the dialog from within itself.
        m->onResult = nullptr;
        m->show (o);
        m->onResult = record;
    };

    modal.getOKButton().triggerClick();
    vxmtest::waitFor ([&] { return ! results.empty(); });
    EXPECT_TRUE (modal.isVisible());
    EXPECT_EQ (next.getParentComponent(), &modal.getBody());
    EXPECT_TRUE ((bool) modal.onResult);
}

TEST_F (ModalDialog, OKComesBackEnabledWithEveryShowUnlessAskedOtherwise)
{
    modal.show (options (Modal::showOK));
    modal.setOKButtonEnabled (false);
    EXPECT_FALSE (modal.getOKButton().isEnabled());
    modal.setOKButtonEnabled (true);
    EXPECT_TRUE (modal.getOKButton().isEnabled());

    // Left disabled on purpose, so that the next show has something to undo.
    modal.setOKButtonEnabled (false);
    modal.show (options (Modal::showOK));
    EXPECT_TRUE (modal.getOKButton().isEnabled());

    modal.show (options (Modal::showOK | Modal::okDisabled));
    EXPECT_FALSE (modal.getOKButton().isEnabled());
}

TEST_F (ModalDialog, ContentFillsTheTextAreaOrTheWholeBodyBesideThePicture)
{
    juce::Label content;
    modal.setImage (juce::ImageCache::getFromMemory (BinaryData::about_png, BinaryData::about_pngSize));

    auto o = options (Modal::showOK | Modal::showTitle);
    o.content = &content;
    modal.show (o);
    // An assert, because the rectangles below are built on this width: 250 / 3 = 83 in whole
    // pixels.
    ASSERT_EQ (modal.getBody().getPictureWidth(), 83) << "a third of 250";
    // Inset: 15 in from the sides, title and buttons kept clear, beside the picture column.
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (15 + 83 + 20, 10 + 30 + 5, 400 - 30 - 83 - 20, 250 - 20 - 30 - 20 - 10));

    // Only the flags change. Content and size stay in the options, and the dialog is shown over
    // itself, so the same label has to be placed anew each time.
    o.flags = Modal::contentNotInset | Modal::closeOnClickOutside;
    modal.show (o);
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (83 + 20, 0, 400 - 83 - 20, 250));

    o.flags |= Modal::noPicture;
    modal.show (o);
    EXPECT_EQ (modal.getBody().getPictureWidth(), 0);
    // Without the picture the 20 pixel gap beside it goes too, and the content gets the whole
    // body.
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 400, 250));

    modal.close();
    EXPECT_EQ (content.getParentComponent(), nullptr) << "close hands the content back";
}

TEST_F (ModalDialog, WithoutAPictureColumnTheMessageStartsFifteenPixelsIn)
{
    // A picture is set, so it is the noPicture flag that takes the column away and not the lack of
    // an image.
    modal.setImage (juce::ImageCache::getFromMemory (BinaryData::about_png, BinaryData::about_pngSize));
    auto o = options (Modal::showMessage | Modal::noPicture | Modal::showOK);
    o.message = "WWWWWWWWWWWWWWWWWWWWWWWWWWWW";
    o.noFade = true;
    modal.show (o);

    auto image = modal.getBody().createComponentSnapshot (modal.getBody().getLocalBounds(), true, 1.0f);
    int firstTextColumn = -1;
    // Looks column by column for the first bright pixel of the text on the dark body. The break
    // leaves only the inner loop; the outer one stops on its own condition. If no text is found
    // the value stays -1 and fails the first check.
    for (int x = 0; x < image.getWidth() && firstTextColumn < 0; ++x)
        for (int y = 10; y < 40; ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
            {
                firstTextColumn = x;
                break;
            }
    EXPECT_GE (firstTextColumn, 15);
    // Two pixels of play for the space before the first letter and for its soft edge.
    EXPECT_LE (firstTextColumn, 17);
}

TEST_F (ModalDialog, FadesInABlurredBackdropUnlessAskedNotTo)
{
    auto window = busyWindow (1000, 1000);
    auto o = options (Modal::showOK | Modal::showTitle);
    o.image = &window;
    o.title = "Fading in";
    o.noFade = true;
    modal.show (o);
    EXPECT_FALSE (modal.isTimerRunning()) << "noFade starts no timer";
    EXPECT_FALSE (modal.getBlurredBackdrop().isValid()) << "nothing blurred, nothing drawn behind the veil";
    EXPECT_EQ (modal.getBackdrop().getWidth(), 500) << "kept at half size";
    // Closed first, because a show over a visible dialog does not start a fade.
    modal.close();

    o.noFade = false;
    modal.show (o);
    EXPECT_TRUE (modal.isTimerRunning());
    // Exactly 0, since the timer cannot call back until the message loop runs.
    EXPECT_EQ (modal.getBackdropAlpha(), 0.0f);

    // A second show while visible does not start the fade again.
    ASSERT_TRUE (vxmtest::waitFor ([this] { return modal.getBackdropAlpha() > 0.0f; }));
    const auto alphaNow = modal.getBackdropAlpha();
    EXPECT_GT (alphaNow, 0.0f);
    // A restarted fade would put the alpha back to 0, below the value just read.
    modal.show (o);
    EXPECT_GE (modal.getBackdropAlpha(), alphaNow);

    ASSERT_TRUE (vxmtest::waitFor ([&] { return ! modal.isTimerRunning(); }));
    EXPECT_GE (modal.getBackdropAlpha(), 1.0f);

    auto image = modal.createComponentSnapshot (modal.getLocalBounds(), true, 1.0f);
    vxmtest::writeSnapshot (image, "modal_faded_in");
    // Ends at 250 in both directions, clear of the body, which starts at x 300 and y 375.
    const juce::Rectangle<int> outsideBody (50, 50, 200, 200);
    const auto sharp = localVariance (window, outsideBody);
    const auto shown = localVariance (image, outsideBody);
    // Brightness jumps between 68 / 255 and 239 / 255 at the edge of a square, about 0.45 when
    // squared. An eighth of the pairs cross an edge, which gives about 0.056.
    EXPECT_GT (sharp, 0.05);
    EXPECT_LT (shown, sharp / 50.0) << "the backdrop is blurred";

    // Something of the window shows through: the backdrop is not just the veil.
    const auto c = image.getPixelAt (100, 100);
    // The plain background has more blue (0x44) than red (0x30), and (100, 100) is a background
    // pixel. Blurring mixes in a quarter of amber, which brings red to about 96 and blue to about
    // 59, so red leads only if the window's detail reaches this pixel.
    EXPECT_GT (c.getRed(), c.getBlue()) << "amber of the window, darkened";
}

TEST (LeftClickOnly, PassesOnlyLeftButtonEventsToTheComponent)
{
    struct Spy : juce::Component
    {
        void mouseDown (const juce::MouseEvent&) override { ++downs; }
        void mouseDrag (const juce::MouseEvent&) override { ++drags; }
        void mouseUp (const juce::MouseEvent&) override { ++ups; }
        int downs = 0, drags = 0, ups = 0;
    };
    qlw::UIKit::LeftClickOnly<Spy> spy;
    // Nine calls in all, three for each button. A count of one for each handler means that the
    // right and middle buttons were held back.
    for (auto button : { vxmtest::rightButton, vxmtest::middleButton, vxmtest::leftButton })
    {
        auto e = vxmtest::mouseEventAt (spy, {}, button);
        spy.mouseDown (e);
        spy.mouseDrag (e);
        spy.mouseUp (e);
    }
    EXPECT_EQ (spy.downs, 1);
    EXPECT_EQ (spy.drags, 1);
    EXPECT_EQ (spy.ups, 1);
}

TEST (ModalSnapshots, WithAndWithoutPicture)
{
    const auto picture = juce::ImageCache::getFromMemory (BinaryData::about_png, BinaryData::about_pngSize);

    for (auto withPicture : { true, false })
        for (auto scale : vxmtest::uiScales)
        {
            const auto side = (int) (1000 * scale);
            juce::Component owner;
            owner.setSize (side, side);
            Modal modal;
            owner.addChildComponent (modal);
            modal.setBounds (owner.getLocalBounds());
            if (withPicture)
                modal.setImage (picture);

            auto window = busyWindow (side, side);
            Modal::Options o;
            o.image = &window;
            o.title = "Update Factory Content";
            o.message = "A newer factory content pack is available. Download it now to get the latest samples, "
                        "skins and presets; your own presets are left as they are.";
            o.flags = Modal::showOK | Modal::showCancel | Modal::showTitle | Modal::showMessage;
            // Keeps the body 20 pixels smaller than the modal at small scales: a side of 300 would
            // give 280 by 250.
            o.width = juce::jmin (400, side - 20);
            o.height = juce::jmin (250, side - 20);
            modal.show (o);
            // The fade is stepped by hand from here, so the picture does not depend on timing and
            // no message loop has to run.
            modal.stopTimer();
            while (modal.getBackdropAlpha() < 1.0f)
                modal.timerCallback();

            const auto name = juce::String ("modal_") + (withPicture ? "picture_" : "plain_") + juce::String (scale);
            auto image = vxmtest::snapshotComponent (owner, name);

            // The OK button's green shows at its icon; the body is the dark colour.
            const auto ok = modal.getOKButton().getBounds();
            bool green = false;
            // The modal fills its owner from (0, 0), so the button's bounds are also picture
            // coordinates. Only the first 14 columns are searched, a square at the button's left
            // end.
            for (int x = ok.getX(); x < ok.getX() + 14; ++x)
                for (int y = ok.getY(); y < ok.getBottom(); ++y)
                    green = green || image.getPixelAt (x, y).getGreen() > 150;
            EXPECT_TRUE (green) << name;
            const auto b = modal.getBody().getBounds();
            // Five pixels in from the right is inside the 15 pixel margin, and 60 down is below
            // the title, so neither text nor picture covers this pixel.
            EXPECT_EQ (image.getPixelAt (b.getRight() - 5, b.getY() + 60), qlw::Colours::dark) << name;
        }
}

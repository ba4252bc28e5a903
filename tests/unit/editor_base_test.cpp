/*
 * Checks the credits dialog that an editor inherits from its base class: where the body sits,
 * which clicks close it, when the credits scroll and which look and feel is the default meanwhile.
 * Each test builds a small editor on the fixture's processor and calls showAbout. Clicks are
 * made-up mouse events passed straight to the modal's mouseUp, so no real pointer is involved. The
 * scrolling test alone puts its editor on the desktop, and so is skipped without a display.
 */
#include "plugin/PluginProcessor.h"
#include "qlw/uikit/AudioProcessorEditorWithModals.h"

#include "tests/common/KitMouse.h"
#include "tests/common/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
// Initialised for its side effect alone; nothing reads the variable.
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using qlw::Modal;

// An editor as the product builds one on the base: the modal in front of every
// other child, over the whole window.
struct EditorOnTheBase : qlw::Legacy::AudioProcessorEditorWithModals
{
    EditorOnTheBase (juce::AudioProcessor& p, int width, int height)
        : AudioProcessorEditorWithModals (p)
    {
        addAndMakeVisible (background);
        // Added without being shown, and after the background, so that it lies in front once
        // showAbout makes it visible.
        addChildComponent (getModal());
        // Comes last because it triggers resized, which lays out both children.
        setSize (width, height);
    }

    void resized() override
    {
        background.setBounds (getLocalBounds());
        getModal().setBounds (getLocalBounds());
    }

    juce::Label background { {}, "window" };
};

struct EditorBase : ::testing::Test
{
    VexmoreAudioProcessor processor;
};
} // namespace

TEST_F (EditorBase, ShowsTheCreditsInABodySizedToTheWindow)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> body;
    };
    // The body is 400 x 250 and centred, but shrinks to leave 10 pixels on each side: a 300 x 200
    // window gives 280 x 180 at (10, 10).
    const Case cases[] {
        { 1000, 1000, { 300, 375, 400, 250 } },
        { 300, 300, { 10, 25, 280, 250 } },
        { 300, 200, { 10, 10, 280, 180 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        EditorOnTheBase editor (processor, c.width, c.height);
        auto& modal = editor.getModal();
        EXPECT_FALSE (modal.isVisible());

        editor.showAbout();
        EXPECT_TRUE (modal.isVisible());
        EXPECT_EQ (modal.getBody().getBounds(), c.body);
        EXPECT_EQ (modal.getBody().getContent(), &editor.getAbout());
        EXPECT_EQ (modal.getBody().getFlags(), Modal::closeOnClickOutside | Modal::contentNotInset);
        EXPECT_EQ (editor.getAbout().getBounds(), modal.getBody().getLocalBounds()) << "no inset, no picture";
        EXPECT_FALSE (modal.getOKButton().isVisible());
        EXPECT_FALSE (modal.getCancelButton().isVisible());
        EXPECT_EQ (modal.getBackdrop().getWidth(), c.width / 2) << "the window's snapshot, halved";
        EXPECT_FLOAT_EQ (editor.getAbout().getWindow().getPosition(), (float) qlw::AboutWindow::topFadeHeight)
            << "the credits open with their first line in view, just below the top fade";

        // Only a left click outside the body closes them.
        std::vector<Modal::results> results;
        modal.onResult = [&] (Modal::results r, Modal*) { results.push_back (r); };
        // The point (2, 2) is outside the body in each case, as the body never starts nearer than
        // 10 pixels to the corner.
        modal.mouseUp (vxmtest::mouseEventAt (modal, { 2, 2 }, vxmtest::rightButton));
        EXPECT_TRUE (modal.isVisible());
        modal.mouseUp (vxmtest::mouseEventAt (modal, { 2, 2 }, vxmtest::leftButton));
        EXPECT_EQ (results, std::vector<Modal::results> { Modal::clickedOutside });
        EXPECT_FALSE (modal.isVisible());
        EXPECT_EQ (editor.getAbout().getParentComponent(), nullptr);
    }
}

TEST_F (EditorBase, KeepsTheKitLookAsTheDefaultWhileOpen)
{
    {
        EditorOnTheBase editor (processor, 500, 500);
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &editor.getKitLookAndFeel());
        editor.showAbout();
    }
    // Checked after the inner block, because the default look is restored only when the editor is
    // destroyed.
    EXPECT_EQ (dynamic_cast<qlw::QLWLaF*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
        << "JUCE's own look once the editor is gone";
}

TEST_F (EditorBase, CreditsScrollOnlyWhileShown)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display (DISPLAY is unset)";

    EditorOnTheBase editor (processor, 600, 600);
    editor.addToDesktop (0);
    editor.setVisible (true);
    auto& credits = editor.getAbout().getWindow();
    EXPECT_FALSE (credits.isScrolling());

    editor.showAbout();
    EXPECT_TRUE (credits.isScrolling());
    // The position falls by timer ticks, so the wait has to keep the message loop turning.
    ASSERT_TRUE (vxmtest::waitFor ([&] { return credits.getPosition() < 240.0f; }));

    editor.getModal().mouseUp (vxmtest::mouseEventAt (editor.getModal(), { 2, 2 }, vxmtest::leftButton));
    EXPECT_FALSE (credits.isScrolling());
    editor.removeFromDesktop();
}

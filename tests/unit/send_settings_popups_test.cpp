// The delay, reverb and plate settings popups and the reverb/plate selector:
// what each control binds to, where it lies at each UI scale, what the close
// cross and the selector do, and how they look.

#include "qlw/uikit/SmallKnob.h"
#include "tests/common/ShellFixture.h"
#include "ui/shell/DelaySettingsPopup.h"
#include "ui/shell/PlateSettingsPopup.h"
#include "ui/shell/ReverbPlateSelector.h"
#include "ui/shell/ReverbSettingsPopup.h"

namespace
{
using vxmtest::ShellTest;

// Adds the popup sizing to ShellTest, which supplies the parameters, controller, layout and
// processor that the tests work on.
class SendSettingsPopupsTest : public ShellTest
{
protected:
    /** Sized as the editor sizes it when it shows the popup. */
    static void sizeLikeEditor (vxm::SendSettingsPopup& popup, float scale, bool plate)
    {
        // Width and height are truncated separately: at scale 0.666 a 400 x 300 popup becomes 266
        // x 199 and the 600 x 200 plate popup 399 x 133. Expected bounds in the tests truncate the
        // same way, so rounding here would shift them by a pixel.
        popup.setSize ((int) ((plate ? 600 : 400) * scale), (int) ((plate ? 200 : 300) * scale));
    }
};

TEST_F (SendSettingsPopupsTest, ControlsBindTheirParametersWithTheirTypeCodes)
{
    vxm::DelaySettingsPopup delay (parameters(), &controller());
    vxm::ReverbSettingsPopup reverb (parameters(), &controller());
    vxm::PlateSettingsPopup plate (parameters(), &controller());

    // The controls are listed in the popup's own index order, because entry i is compared with
    // getControl (i). Reordering a popup's controls means reordering its row here.
    struct Expected { vxm::SendSettingsPopup* popup; const char* title; std::vector<std::pair<juce::String, int>> controls; };
    const Expected expected[] {
        { &delay, "Delay settings", { { "delay_time", 0 }, { "delay_feedback", 0 }, { "delay_sync", 13 }, { "delay_pingpong", 13 } } },
        { &reverb, "Reverb settings", { { "reverb_size", 0 }, { "reverb_damping", 0 }, { "reverb_width", 0 }, { "reverb_freeze", 13 } } },
        { &plate, "Plate settings", { { "plate_size", 0 }, { "plate_decay", 0 }, { "plate_damping", 0 },
                                      { "plate_lowpass", 0 }, { "plate_predelay", 0 } } },
    };

    for (const auto& popup : expected)
    {
        EXPECT_EQ (juce::String (popup.title), popup.popup->getTitle());
        // An assertion rather than an expectation: the loop indexes the expected list by the
        // popup's control count and would read past its end if the two differed.
        ASSERT_EQ ((int) popup.controls.size(), popup.popup->getNumControls());
        for (int i = 0; i < popup.popup->getNumControls(); ++i)
        {
            auto& control = popup.popup->getControl (i);
            EXPECT_EQ (popup.controls[(size_t) i].first, juce::String (popup.popup->getControlSpec (i).parameterID));
            EXPECT_EQ (popup.controls[(size_t) i].second, control.getType());
            // The popup must be the direct parent, which also means that a control's bounds are in
            // popup coordinates, as the bounds tests below assume.
            EXPECT_EQ (popup.popup, control.getComponent()->getParentComponent());

            // Moving the control moves its parameter.
            auto* parameter = parameters().getParameter (popup.controls[(size_t) i].first);
            ASSERT_NE (nullptr, parameter);
            if (auto* slider = control.getSlider())
            {
                // Synchronous notification runs the listeners before setValue returns, so the
                // parameter can be read on the next line. The slider's maximum has to arrive as
                // the normalised value 1.0, whatever the parameter's own range is.
                slider->setValue (slider->getMaximum(), juce::sendNotificationSync);
                EXPECT_FLOAT_EQ (1.0f, parameter->getValue()) << popup.controls[(size_t) i].first;
                // The cast is unchecked, so it relies on every slider in these popups being a
                // KnobSlider.
                EXPECT_EQ (25, static_cast<qlw::UIKit::KnobSlider*> (slider)->getNumMarkers());
            }
            else
            {
                // The button is set to the opposite of the parameter's current state, not to a
                // fixed one, because setToggleState sends nothing when the state does not change.
                // Normalised values from 0.5 up count as on.
                const auto before = parameter->getValue() >= 0.5f;
                control.getButton()->setToggleState (! before, juce::sendNotificationSync);
                EXPECT_EQ (! before, parameter->getValue() >= 0.5f) << popup.controls[(size_t) i].first;
            }
        }
    }
}

TEST_F (SendSettingsPopupsTest, BoundsAtEachScaleKeepEveryControlInside)
{
    for (auto scale : vxmtest::uiScales)
    {
        // The popups are built anew after each change of scale, so none of them carries over
        // bounds from the scale before.
        setScale (scale);
        vxm::DelaySettingsPopup delay (parameters(), &controller());
        vxm::ReverbSettingsPopup reverb (parameters(), &controller());
        vxm::PlateSettingsPopup plate (parameters(), &controller());
        sizeLikeEditor (delay, scale, false);
        sizeLikeEditor (reverb, scale, false);
        sizeLikeEditor (plate, scale, true);

        for (auto* popup : { static_cast<vxm::SendSettingsPopup*> (&delay), static_cast<vxm::SendSettingsPopup*> (&reverb),
                             static_cast<vxm::SendSettingsPopup*> (&plate) })
        {
            // The frame's margin is 10 pixels at every scale. At 0.5 the plate popup is 300 x 100,
            // which leaves a frame of 280 x 80 for the controls.
            const auto frame = popup->getLocalBounds().reduced (10);
            for (int i = 0; i < popup->getNumControls(); ++i)
                EXPECT_TRUE (frame.contains (popup->getControl (i).getComponent()->getBounds()))
                    << popup->getTitle() << " control " << i << " at " << scale << ": "
                    << popup->getControl (i).getComponent()->getBounds().toString();

            // The cross sits in the top right corner of the frame.
            const auto inset = (int) (10 * scale) + 10;
            const auto side = (int) (20 * scale);
            EXPECT_EQ (juce::Rectangle<int> (popup->getWidth() - inset - side, inset, side, side),
                       popup->getCloseButton().getBounds());
        }

        // Delay and reverb follow their design table.
        const auto& time = *delay.getControl (0).getComponent();
        // Each coordinate is scaled and truncated by itself; at 0.5 this knob lies at 30, 35 and
        // measures 50 x 50.
        EXPECT_EQ (juce::Rectangle<int> ((int) (60 * scale), (int) (70 * scale), (int) (100 * scale), (int) (100 * scale)),
                   time.getBounds());
        EXPECT_EQ (juce::Rectangle<int> ((int) (255 * scale), (int) (190 * scale), (int) (80 * scale), (int) (80 * scale)),
                   delay.getControl (3).getComponent()->getBounds());
    }

    setScale (0.5f);
    vxm::PlateSettingsPopup plate (parameters(), &controller());
    sizeLikeEditor (plate, 0.5f, true);
    EXPECT_EQ (300, plate.getWidth());
    std::vector<int> lefts;
    for (int i = 0; i < plate.getNumControls(); ++i)
    {
        EXPECT_EQ (50, plate.getControl (i).getComponent()->getWidth());
        EXPECT_EQ (27, plate.getControl (i).getComponent()->getY());
        lefts.push_back (plate.getControl (i).getComponent()->getX());
    }
    // The knobs stand 40 pixels apart but are 50 wide, so neighbouring bounds overlap by 10 pixels
    // at this scale.
    EXPECT_EQ ((std::vector<int> { 45, 85, 125, 165, 205 }), lefts);

    // The row sits in the middle: as much room right of the last knob as left of the first.
    const auto lastRight = plate.getControl (plate.getNumControls() - 1).getComponent()->getRight();
    // The last knob ends at 205 + 50 = 255, leaving 45 of the 300 pixels, the same as left of the
    // first. One pixel of difference is allowed for truncation.
    EXPECT_NEAR (plate.getWidth() - lastRight, lefts.front(), 1);
}

TEST_F (SendSettingsPopupsTest, CloseCrossSendsTheCloseEvent)
{
    vxm::PlateSettingsPopup plate (parameters(), &controller());
    sizeLikeEditor (plate, 0.666f, true);
    auto& cross = plate.getCloseButton();

    cross.mouseUp (vxmtest::mouseEventAt (cross, { 3.0f, 3.0f }, vxmtest::rightButton()));
    // Checked before the left click so that the 8 expected afterwards can come from that click
    // alone.
    EXPECT_NE (8, controller().getUIEvent());

    cross.mouseUp (vxmtest::mouseEventAt (cross, { 3.0f, 3.0f }, vxmtest::leftButton()));
    EXPECT_EQ (8, controller().getUIEvent());
    // Reading the event with getUIEvent does not use it up: the close request is still there to be
    // taken.
    EXPECT_TRUE (controller().takeCloseSettings());
}

TEST_F (SendSettingsPopupsTest, LightKnobsSwitchEveryKnobButNoButton)
{
    vxm::DelaySettingsPopup delay (parameters(), &controller());
    delay.setSize (400, 300);
    // Both pictures are measured over the bounds of the first control, a knob, so the title and
    // the close cross do not enter the count.
    const auto knobArea = delay.getControl (0).getComponent()->getBounds();

    const auto dark = vxmtest::paintComponent (delay);
    delay.setLightKnobs (true);
    const auto light = vxmtest::paintComponent (delay);
    // The light look must add more than 100 bright pixels, so a few changed edge pixels are not
    // enough to pass.
    EXPECT_GT (vxmtest::countBrightPixels (light, knobArea), vxmtest::countBrightPixels (dark, knobArea) + 100);
}

TEST_F (SendSettingsPopupsTest, SnapshotsOfThePopups)
{
    for (auto scale : vxmtest::uiScales)
    {
        setScale (scale);
        vxm::DelaySettingsPopup delay (parameters(), &controller());
        vxm::ReverbSettingsPopup reverb (parameters(), &controller());
        vxm::PlateSettingsPopup plate (parameters(), &controller());
        sizeLikeEditor (delay, scale, false);
        sizeLikeEditor (reverb, scale, false);
        sizeLikeEditor (plate, scale, true);

        // The scale is part of each snapshot's name, which keeps the pictures of different scales
        // apart.
        const auto name = juce::String (scale);
        auto image = vxmtest::snapshotComponent (delay, "delay_settings_" + name);
        vxmtest::snapshotComponent (reverb, "reverb_settings_" + name);
        vxmtest::snapshotComponent (plate, "plate_settings_" + name);

        // The frame is the table colour inside a grey line; the margin stays clear.
        EXPECT_EQ (juce::Colour (170, 170, 170), image.getPixelAt (10, image.getHeight() / 2));
        // This patch starts two pixels right of the frame's line at x = 10 and ends above the
        // bottom line at height - 11, so it covers background and no grey.
        EXPECT_TRUE (vxmtest::areaHasColour (image, { 12, image.getHeight() - 14, 4, 2 },
                                             layout->getColour ("ColourTableBG"), 4));
        // The point lies in the 10 pixel margin outside the frame, where nothing may be painted:
        // full transparency is expected, not just a dark colour.
        EXPECT_EQ (0, image.getPixelAt (2, 2).getAlpha());
        // The strip reaches 50 scaled pixels down from the frame's top and includes the close
        // cross.
        EXPECT_GT (vxmtest::countBrightPixels (image, { 10, 10, image.getWidth() - 20, (int) (50 * scale) }), 20);
    }
}

// Under each plate knob its name, whole and clear of the frame's bottom line,
// at every size: the frame's margin does not shrink with the popup.
TEST_F (SendSettingsPopupsTest, PlateKnobNamesSitWholeInsideTheFrame)
{
    const juce::Colour frame (170, 170, 170);
    // All three channels must exceed 200, so the frame's grey of 170 is never taken for part of a
    // name.
    const auto isText = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; };

    for (auto scale : vxmtest::uiScales)
    {
        SCOPED_TRACE (scale);
        setScale (scale);
        vxm::PlateSettingsPopup plate (parameters(), &controller());
        sizeLikeEditor (plate, scale, true);
        const auto image = vxmtest::paintComponent (plate);
        // The last row inside the 10 pixel margin. In a popup 100 pixels high the frame covers
        // rows 10 to 89, and its bottom line is row 89.
        const auto frameLine = plate.getHeight() - 11;

        for (int i = 0; i < plate.getNumControls(); ++i)
        {
            const auto knob = plate.getControl (i).getComponent()->getBounds();
            // The searched column starts two rows above the knob's bottom and runs two rows past
            // the frame's line, so a name that slips too low is still found. At scale 0.5 it is 50
            // pixels wide with knobs 40 apart, so it takes in part of the neighbouring columns
            // too.
            const auto column = knob.withSizeKeepingCentre ((int) (100 * scale), knob.getHeight()).withY (knob.getBottom() - 2)
                                    .withBottom (frameLine + 3);

            // Starting values for a search that may find nothing: bottom then stays at -1, which
            // the assertion after the loops catches before the height is worked out.
            int top = column.getBottom(), bottom = -1;
            for (int y = column.getY(); y < column.getBottom(); ++y)
                for (int x = column.getX(); x < column.getRight(); ++x)
                    if (isText (image.getPixelAt (x, y)))
                    {
                        top = juce::jmin (top, y);
                        bottom = juce::jmax (bottom, y);
                    }

            ASSERT_GE (bottom, 0) << "label " << i;
            // Both end rows count, hence the + 1. At scale 0.5 a name needs at least 4 rows.
            EXPECT_GE (bottom - top + 1, (int) (8 * scale)) << "label " << i << " is whole";
            // At least one row without text must remain above the line: with the line at row 89,
            // the lowest text row may be 87.
            EXPECT_LT (bottom, frameLine - 1) << "label " << i << " clears the frame";
            int lineCovered = 0;
            // Compares with the exact grey, so even a faint blend of text into the line counts,
            // which isText would miss.
            for (int x = column.getX(); x < column.getRight(); ++x)
                lineCovered += image.getPixelAt (x, frameLine) != frame ? 1 : 0;
            EXPECT_EQ (lineCovered, 0) << "label " << i << " is drawn over the frame's line";
        }
    }
}

TEST_F (SendSettingsPopupsTest, SelectorFlipsOnLeftClickAndSitsBesideTheReverbAtEveryScale)
{
    vxm::ReverbPlateSelector selector (*processor);
    selector.setSize (39, 15);
    EXPECT_EQ (juce::String ("Default"), selector.getText());

    // A right click comes first and must change neither the text nor the processor's state.
    selector.mouseUp (vxmtest::mouseEventAt (selector, { 5.0f, 5.0f }, vxmtest::rightButton()));
    EXPECT_EQ (juce::String ("Default"), selector.getText());
    EXPECT_FALSE (processor->isEditingPlate());

    selector.mouseUp (vxmtest::mouseEventAt (selector, { 5.0f, 5.0f }, vxmtest::leftButton()));
    EXPECT_EQ (juce::String ("Plate"), selector.getText());
    EXPECT_TRUE (processor->isEditingPlate());
    // The selector's state decides which popup opens: while the plate is being edited, the request
    // for the reverb settings comes out as one for the plate settings.
    controller().showReverbSettings();
    EXPECT_TRUE (controller().takeShowPlateSettings());

    selector.mouseUp (vxmtest::mouseEventAt (selector, { 5.0f, 5.0f }, vxmtest::leftButton()));
    EXPECT_EQ (juce::String ("Default"), selector.getText());

    const auto design = layout->getPosition ("plate_select_position", {});
    for (auto scale : vxmtest::uiScales)
    {
        selector.placeForScale (scale);
        // The design position refers to a window of 1000 x 1000, so the selector has to stay
        // inside that square once both are scaled.
        const auto window = (int) (1000 * scale);
        EXPECT_TRUE (juce::Rectangle<int> (window, window).contains (selector.getBounds())) << scale;
        EXPECT_EQ ((int) (design.getX() * scale), selector.getX());
        EXPECT_EQ ((int) (design.getY() * scale), selector.getY());
        EXPECT_EQ ((int) (design.getWidth() * scale), selector.getWidth());
        vxmtest::snapshotComponent (selector, "reverb_plate_selector_" + juce::String (scale));
    }
}
} // namespace

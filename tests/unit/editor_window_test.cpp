// The whole editor window on a real processor: where every control sits at the
// three UI sizes, how each parameter control is made, the knobs that follow the
// filter type and the safety limiter (also when automation moves them from
// another thread), the one visible list, the labelled plain panel, pictures of
// the default state, and repeated opening and closing.

#include "plugin/PluginProcessor.h"
#include "plugin/WindowManagerAtoms.h"
#include "qlw/graphics/SkinPicture.h"
#include "qlw/uikit/BigKnob.h"
#include "qlw/uikit/KnobSlider.h"
#include "qlw/uikit/SmallKnob.h"
#include "qlw/utility/Fonts.h"
#include "qlw/utility/SharedTimer.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/PngFiles.h"
#include "tests/common/Snapshots.h"
#include "ui/PluginEditor.h"
#include "ui/editors/FilterEditor.h"
#include "ui/shell/ArpOctave.h"
#include "ui/shell/LadderEnvAmount.h"
#include "ui/content/ContentServer.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

using vxmtest::runMessageLoop;
using vxmtest::runPendingMessages;
using vxmtest::waitFor;

class EditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no display";

        // With the pack in place no content prompt covers the window.
        contentMarker().getParentDirectory().createDirectory();
        contentMarker().replaceWithText ("RIFF");
    }

    static juce::File contentMarker() { return vxm::getContentFolder().getChildFile ("Samples/Silence.wav"); }

    void TearDown() override
    {
        close();
        if (placedSkin != juce::File())
            placedSkin.deleteRecursively();
    }

    /** Puts the picture in place of both panels of the skin in use, which the
        test's end takes away again. */
    void placeSkinPicture (const juce::MemoryBlock& png)
    {
        placedSkin = vxm::getContentFolder().getChildFile ("Skins").getChildFile (processor.getSkinName());
        ASSERT_TRUE (placedSkin.createDirectory());
        for (const auto* name : { "panel.png", "lower_panel.png" })
            ASSERT_TRUE (placedSkin.getChildFile (name).replaceWithData (png.getData(), png.getSize()));
    }

    /** The editor as the host gets it, before any of its messages has run. */
    VexmoreEditor& create (float scale)
    {
        processor.setUiScale (scale);
        editor.reset (dynamic_cast<VexmoreEditor*> (processor.createEditorIfNeeded()));
        return *editor;
    }

    VexmoreEditor& open (float scale)
    {
        create (scale);
        runPendingMessages(); // the deferred skin refresh
        return *editor;
    }

    void close()
    {
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
        runPendingMessages();
    }

    void setParameter (const char* id, float normalised)
    {
        processor.getParameterState().getParameter (id)->setValueNotifyingHost (normalised);
    }

    VexmoreAudioProcessor processor;
    std::unique_ptr<VexmoreEditor> editor;
    juce::File placedSkin;
};

//==============================================================================
TEST_F (EditorWindowTest, SidesFollowTheUIScale)
{
    for (const auto& [scale, side] : { std::pair { 0.5f, 500 }, { 0.666f, 666 }, { 1.0f, 1000 } })
    {
        auto& window = open (scale);
        EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, side, side)) << scale;
        EXPECT_FLOAT_EQ (window.getUIScale(), scale);
        close();
    }

    auto& window = open (0.5f);
    EXPECT_EQ (window.getAttachment ("gain").getComponent()->getBounds(), juce::Rectangle<int> (400, 33, 77, 77));

    window.setUIScale (1.0f);
    EXPECT_EQ (window.getWidth(), 1000);
    EXPECT_EQ (window.getHeight(), 1000);
    EXPECT_FLOAT_EQ (processor.getUiScale(), 1.0f);
}

TEST_F (EditorWindowTest, EveryPlaceMatchesTheLayoutAtTwoScales)
{
    using R = juce::Rectangle<int>;
    struct Place
    {
        const char* what;
        R at0666, at1;
    };
    const Place places[] {
        { "addSamples", { 33, 33, 113, 29 }, { 50, 50, 170, 45 } },
        { "gain", { 533, 44, 103, 103 }, { 800, 66, 155, 155 } },
        { "presets", { 176, 6, 299, 42 }, { 265, 10, 450, 64 } },
        { "options", { 484, 33, 40, 14 }, { 727, 51, 61, 22 } },
        { "undo", { 464, 81, 86, 28 }, { 697, 123, 130, 43 } },
        { "lfo", { 133, 219, 399, 159 }, { 200, 330, 600, 240 } },
        { "lists", { 81, 412, 569, 254 }, { 123, 620, 852, 380 } },
        { "viewSelector", { 4, 412, 77, 23 }, { 7, 620, 116, 35 } },
        { "dropdown0", { 56, 99, 133, 19 }, { 85, 150, 200, 30 } },
        { "dropdown1", { 56, 119, 133, 19 }, { 85, 180, 200, 30 } },
        { "dropdown2", { 56, 139, 133, 19 }, { 85, 210, 200, 30 } },
        { "dropdown3", { 56, 159, 133, 19 }, { 85, 240, 200, 30 } },
        { "dropdown4", { 56, 179, 133, 19 }, { 85, 270, 200, 30 } },
        // The step-editor band, and the shadow behind it: moved up by S(10), S(19) taller.
        { "sampleEditor", { 0, 147, 666, 253 }, { 0, 222, 1000, 380 } },
        { "editorShadow", { 0, 141, 666, 265 }, { 0, 212, 1000, 399 } },
        { "sampleEditorExtras", { 0, 400, 666, 0 }, { 0, 602, 1000, 0 } },
        { "plateSelector", { 6, 644, 53, 15 }, { 10, 967, 80, 24 } },
    };

    for (const auto scale : { 0.666f, 1.0f })
    {
        auto& window = open (scale);
        for (const auto& place : places)
        {
            const auto expected = scale < 1.0f ? place.at0666 : place.at1;
            const juce::String what (place.what);
            const auto actual = what == "gain"    ? window.getAttachment ("gain").getComponent()->getBounds()
                                : what == "lists" ? window.getList (0).getBounds()
                                                  : window.getChild (what).getBounds();
            EXPECT_EQ (actual, expected) << place.what << " at " << scale;
        }

        // Every list takes the same place; the indicators stand in a column left of it.
        for (int view = 1; view < 5; ++view)
            EXPECT_EQ (window.getList (view).getBounds(), window.getList (0).getBounds());
        EXPECT_LT (window.getIndicator (0).getX(), window.getIndicator (4).getX());
        EXPECT_EQ (window.getIndicator (4).getRight(), window.getList (0).getX());
        EXPECT_EQ (window.getIndicator (0).getY(), window.getList (0).getY() + (int) (35 * scale));
        close();
    }
}

TEST_F (EditorWindowTest, ParameterControlsAreMadeAsTheirParametersAsk)
{
    struct Control
    {
        const char* id;
        int type;
        double start, end;
        int markers; // 0: left at the knob's own count
        int style;
    };
    const Control controls[] {
        { "gain", 2, 585, 855, 25, 7 },          { "safety_limit", 11, 0, 0, -1, -1 },
        { "safety_limit_hold", 0, 575, 865, 0, 0 }, { "safety_limit_release", 0, 575, 865, 0, 0 },
        { "filter_offset", 4, 575, 865, 41, 6 },  { "filter_range", 8, 0, 0, -1, -1 },
        { "macro_1", 0, 575, 865, 25, 5 },        { "macro_4", 0, 575, 865, 25, 5 },
        { "delay_send", 0, 575, 865, 25, 2 },     { "reverb_send", 0, 575, 865, 25, 2 },
        { "plate_send", 0, 575, 865, 25, 2 },     { "auto_vexmore", 11, 0, 0, -1, -1 },
        { "filter_cutoff", 2, 575, 865, 25, 2 },  { "filter_res", 0, 575, 865, 19, 2 },
        { "filter_drive", 0, 575, 865, 11, 2 },
    };

    auto& window = open (1.0f);
    const qlw::UIKit::KnobSlider defaultKnob;

    for (const auto& control : controls)
    {
        auto& attachment = window.getAttachment (control.id);
        EXPECT_EQ (attachment.getType(), control.type) << control.id;
        ASSERT_NE (attachment.getComponent(), nullptr);
        EXPECT_EQ (attachment.getComponent()->getParentComponent(), &window) << control.id;

        if (control.markers < 0)
            continue;

        auto* knob = dynamic_cast<qlw::UIKit::KnobSlider*> (attachment.getSlider());
        ASSERT_NE (knob, nullptr) << control.id;
        // The kit turns the degrees into JUCE's rotary range; compare with a knob told the same.
        qlw::UIKit::KnobSlider reference;
        reference.setAngleRange (control.start, control.end);
        const auto params = knob->getRotaryParameters();
        EXPECT_FLOAT_EQ (params.startAngleRadians, reference.getRotaryParameters().startAngleRadians) << control.id;
        EXPECT_FLOAT_EQ (params.endAngleRadians, reference.getRotaryParameters().endAngleRadians) << control.id;
        EXPECT_EQ (knob->getNumMarkers(), control.markers > 0 ? control.markers : defaultKnob.getNumMarkers())
            << control.id;
        EXPECT_EQ (knob->getMarkerStyle(), control.style) << control.id;
    }

    // Only one of the two second-send knobs shows, after the plate flag.
    EXPECT_NE (window.getAttachment ("reverb_send").getComponent()->isVisible(),
               window.getAttachment ("plate_send").getComponent()->isVisible());
    EXPECT_EQ (window.getAttachment ("plate_send").getComponent()->isVisible(), processor.isEditingPlate());
}

// A knob dragged with the pointer is one undo step however many snapshots the
// timer takes during the drag: a knob of the window and one of a step editor.
TEST_F (EditorWindowTest, AKnobDragIsOneUndoStep)
{
    auto& controller = processor.getController();
    if (controller.getFilterListState().getNumRows() == 0)
        controller.addFilterRow (-1);
    auto& window = open (1.0f);
    window.addToDesktop (0);
    window.setVisible (true);
    controller.editFilterRow (0);
    runPendingMessages();
    auto& filterEditor = dynamic_cast<vxm::FilterEditor&> (window.getChild ("filterEditor"));
    ASSERT_TRUE (filterEditor.isShowing());

    auto& undo = controller.getUndo();
    undo.stopTimer();
    undo.reset();
    undo.timerCallback();
    ASSERT_FALSE (undo.canUndo());

    auto time = juce::Time::currentTimeMillis();
    const auto send = [&] (juce::Point<int> at, juce::ModifierKeys buttons)
    {
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (window.localPointToGlobal (at).toFloat());
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), buttons,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, time += 400);
    };

    const struct
    {
        const char* name;
        juce::Slider* knob;
        std::function<double()> stored;
    } knobs[] {
        { "filter cutoff", &filterEditor.getCutoff(), [&controller] { return controller.getFilterCutoff (0); } },
        { "macro 2", window.getAttachment ("macro_2").getSlider(),
          [this] { return processor.getParameterState().getParameter ("macro_2")->getValue(); } },
    };

    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    for (const auto& k : knobs)
    {
        const auto before = k.stored();
        const auto at = window.getLocalPoint (k.knob, k.knob->getLocalBounds().getCentre());
        send (at, {});
        send (at, left);
        for (int step = 1; step <= 6; ++step)
        {
            send (at - juce::Point<int> (0, 10 * step), left);
            undo.timerCallback();
        }
        send (at - juce::Point<int> (0, 60), {});
        EXPECT_FALSE (undo.suspended.load()) << k.name;
        EXPECT_GT (std::abs (k.stored() - before), 1.0e-3) << k.name << " did not turn";
        undo.timerCallback();

        int steps = 0;
        while (undo.canUndo() && steps < 10)
        {
            undo.undo();
            ++steps;
            runPendingMessages();
        }
        EXPECT_EQ (steps, 1) << k.name;
        EXPECT_NEAR (k.stored(), before, 1.0e-6) << k.name;
    }
    send ({ 2, 2 }, {});
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition ({ 0, 0 });
}

// A knob turned with the wheel is the musician's edit as a drag is: one undo
// step, which the undo takes back, while the host's lane on another knob is none.
TEST_F (EditorWindowTest, AWheelTurnIsOneUndoStep)
{
    auto& window = open (1.0f);
    window.addToDesktop (0);
    window.setVisible (true);
    runPendingMessages();

    auto& undo = processor.getController().getUndo();
    undo.stopTimer();
    undo.reset();
    undo.timerCallback();

    auto* turned = processor.getParameterState().getParameter ("macro_2");
    const auto before = turned->getValue();
    auto* knob = window.getAttachment ("macro_2").getSlider();
    const auto at = window.getLocalPoint (knob, knob->getLocalBounds().getCentre()).toFloat();

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    window.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at,
                                        juce::Time::currentTimeMillis(), wheel);
    ASSERT_GT (std::abs (turned->getValue() - before), 1.0e-3f) << "the wheel did not turn the knob";
    setParameter ("macro_1", 0.9f);
    undo.timerCallback();

    ASSERT_TRUE (undo.canUndo());
    undo.undo();
    EXPECT_NEAR (turned->getValue(), before, 1.0e-6f);
    EXPECT_FALSE (undo.canUndo());
    window.removeFromDesktop();
}

TEST_F (EditorWindowTest, AnEditSinceTheLastLoadMarksThePresetChanged)
{
    open (0.666f);
    auto& undo = processor.getController().getUndo();
    undo.stopTimer();
    undo.reset();
    undo.timerCallback();
    runPendingMessages();
    EXPECT_FALSE (processor.isStateDirty());

    // The host's lane moving a macro changes no preset.
    setParameter ("macro_3", 0.3f);
    undo.timerCallback();
    runPendingMessages();
    EXPECT_FALSE (processor.isStateDirty());

    // The musician turning it does.
    auto* macro = processor.getParameterState().getParameter ("macro_3");
    macro->beginChangeGesture();
    setParameter ("macro_3", 0.8f);
    macro->endChangeGesture();
    undo.timerCallback();
    EXPECT_TRUE (waitFor ([this] { return processor.isStateDirty(); }));
}

TEST_F (EditorWindowTest, FilterAndLimiterKnobsFollowTheirSwitchesFromAnyThread)
{
    setParameter ("filter_type", 0.0f);
    setParameter ("safety_limit", 0.0f);
    auto& window = open (0.666f);

    auto enabled = [&window] (const char* id) { return window.getAttachment (id).getComponent()->isEnabled(); };
    for (const auto* id : { "filter_cutoff", "filter_res", "filter_drive", "safety_limit_hold", "safety_limit_release" })
        EXPECT_FALSE (enabled (id)) << id;

    // As host automation does: the change arrives on a thread of its own.
    std::thread automation ([this]
    {
        setParameter ("filter_type", 1.0f);
        setParameter ("safety_limit", 1.0f);
    });
    automation.join();

    EXPECT_TRUE (waitFor ([&] { return enabled ("filter_cutoff") && enabled ("safety_limit_hold"); }));
    for (const auto* id : { "filter_res", "filter_drive", "safety_limit_release" })
        EXPECT_TRUE (enabled (id)) << id;

    setParameter ("filter_type", 0.0f);
    EXPECT_TRUE (waitFor ([&] { return ! enabled ("filter_cutoff"); }));
    EXPECT_FALSE (enabled ("filter_drive"));
    EXPECT_TRUE (enabled ("safety_limit_hold"));
}

// What the editor's first picture shows of the global selectors, before any
// of their timers has ticked: the stored range lit, and the envelope amount
// dimmed exactly when no envelope source is chosen.
TEST_F (EditorWindowTest, TheFirstPictureShowsTheStoredRangeAndEnvelopeSource)
{
    for (const int source : { 0, 2 })
    {
        SCOPED_TRACE ("source " + std::to_string (source));
        setParameter ("filter_env_source", (float) source / 3.0f);
        setParameter ("arp_oct", 2.0f / 3.0f);
        auto& window = create (1.0f);

        vxm::LadderEnvAmount* amount = nullptr;
        vxm::ArpOctave* octave = nullptr;

        for (auto* child : window.getChildren())
        {
            if (auto* a = dynamic_cast<vxm::LadderEnvAmount*> (child)) amount = a;
            if (auto* o = dynamic_cast<vxm::ArpOctave*> (child)) octave = o;
        }

        ASSERT_NE (amount, nullptr);
        ASSERT_NE (octave, nullptr);
        EXPECT_EQ (amount->isEnabled(), source != 0);
        EXPECT_TRUE (octave->getButton (2).getToggleState());
        close();
    }
}

TEST_F (EditorWindowTest, ShowsExactlyTheListOfTheCurrentView)
{
    auto& window = open (0.666f);

    auto shown = [&window]
    {
        std::vector<int> views;
        for (int view = 0; view < 5; ++view)
            if (window.getList (view).isVisible())
                views.push_back (view);
        return views;
    };

    EXPECT_EQ (shown(), std::vector<int> { 0 });

    for (const auto view : { 2, 4, 1, 3 })
    {
        processor.setCurrentView (view);
        window.updateListVisibility();
        EXPECT_EQ (shown(), std::vector<int> { view });
        for (int k = 0; k < 5; ++k)
            EXPECT_TRUE (window.getIndicator (k).isVisible());
    }

    // A view outside the five changes nothing.
    processor.setCurrentView (7);
    window.updateListVisibility();
    EXPECT_EQ (shown(), std::vector<int> { 3 });
}

TEST_F (EditorWindowTest, WithoutAPanelPictureTheLabelsAreDrawnOnAPlainPanel)
{
    auto& window = open (1.0f);
    const auto& panel = window.getPanelImage();
    ASSERT_TRUE (panel.isValid());
    EXPECT_EQ (panel.getBounds(), window.getLocalBounds());

    // Label places are panel-picture pixels (a 2000 pixel side), here at half size.
    auto half = [] (juce::Rectangle<int> box) { return box / 2; };

    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;
    const auto background = layout->getColour ("ColourBackground");

    // Some pixel of a label box is lit by text; the corner stays the panel colour.
    auto litIn = [&panel, background] (juce::Rectangle<int> box)
    {
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                if (panel.getPixelAt (x, y).getBrightness() > background.getBrightness() + 0.4f)
                    return true;
        return false;
    };

    EXPECT_EQ (panel.getPixelAt (2, 2).getARGB(), background.getARGB());
    EXPECT_TRUE (litIn (half ({ 85, 670, 240, 30 })));   // "Step filter offset"
    EXPECT_TRUE (litIn (half ({ 1700, 440, 300, 30 }))); // "Safety Limiter"
    EXPECT_TRUE (litIn (half ({ 70, 1330, 80, 30 })));   // "Delay"
    EXPECT_FALSE (litIn (half ({ 1000, 1950, 40, 40 })));

    // A Controller broadcast lays the window out again without decoding anew.
    const auto* pixels = juce::Image::BitmapData (const_cast<juce::Image&> (panel), juce::Image::BitmapData::readOnly).data;
    processor.getController().sendChangeMessage();
    runPendingMessages();
    EXPECT_EQ (juce::Image::BitmapData (const_cast<juce::Image&> (window.getPanelImage()),
                                        juce::Image::BitmapData::readOnly).data,
               pixels);

    // A new scale passes through an in-between size on its way: the panel is
    // made at the final one, so no label is stretched out of place.
    for (const float scale : { 0.5f, 0.666f, 1.0f, 0.666f, 0.5f })
    {
        window.setUIScale (scale);
        runPendingMessages();
        EXPECT_EQ (window.getPanelImage().getBounds(), window.getLocalBounds()) << scale;
        EXPECT_TRUE (litIn (half ({ 85, 670, 240, 30 }) * scale)) << "\"Step filter offset\" at " << scale;
    }
}

TEST_F (EditorWindowTest, DamagedSkinPicturesFallBackToThePlainPanel)
{
    // Skins come from content packs. A 64 x 64 picture cut after its first
    // row once crashed the editor as it opened, inside the PNG decoder.
    juce::Image picture (juce::Image::ARGB, 64, 64, true);
    juce::Random random (3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
    juce::MemoryOutputStream png; // noise: the rows after the first lie past the cut
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, png));
    const auto firstRowOnly = juce::jmin ((size_t) 8 + 25 + 8 + 64 * 4 + 1, png.getDataSize());

    // And a header claiming a picture of 2^31 - 1 pixels a side.
    juce::MemoryBlock absurd (png.getData(), png.getDataSize());
    for (int i = 16; i < 24; ++i)
        static_cast<juce::uint8*> (absurd.getData())[i] = i % 4 == 0 ? 0x7f : 0xff;

    const auto skin = vxm::getContentFolder().getChildFile ("Skins").getChildFile (processor.getSkinName());
    ASSERT_TRUE (skin.createDirectory());

    for (const auto& [name, bytes] : { std::pair<const char*, juce::MemoryBlock> { "cut after its first row", { png.getData(), firstRowOnly } },
                                       std::pair<const char*, juce::MemoryBlock> { "absurd header", absurd } })
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (skin.getChildFile ("panel.png").replaceWithData (bytes.getData(), bytes.getSize()));
        ASSERT_TRUE (skin.getChildFile ("lower_panel.png").replaceWithData (bytes.getData(), bytes.getSize()));

        auto& window = open (0.5f);
        const auto& panel = window.getPanelImage();
        ASSERT_TRUE (panel.isValid());
        EXPECT_EQ (panel.getBounds(), window.getLocalBounds());

        juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;
        EXPECT_EQ (panel.getPixelAt (2, 2).getARGB(), layout->getColour ("ColourBackground").withAlpha (1.0f).getARGB());
        juce::Image canvas (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
        juce::Graphics g (canvas);
        window.paintEntireComponent (g, true);
        close();
    }

    skin.deleteRecursively();
}

namespace
{
/** The reason a skin was refused sits whole in the corner above "+ add
    samples", a pixel or more clear of it and of the preset bar, and its text
    is drawn there and nowhere near the button. */
void expectSkinProblemInItsCorner (VexmoreEditor& window)
{
    const auto& panel = window.getPanelImage();
    const auto box = window.getPanelProblemBounds();
    const auto button = window.getChild ("addSamples").getBounds();
    const auto presets = window.getChild ("presets").getBounds();
    EXPECT_FALSE (box.isEmpty());
    EXPECT_TRUE (window.getLocalBounds().contains (box)) << box.toString();
    EXPECT_LT (box.getBottom(), button.getY()) << box.toString() << " over " << button.toString();
    EXPECT_LT (box.getRight(), presets.getX()) << box.toString() << " beside " << presets.toString();

    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;
    const auto background = layout->getColour ("ColourBackground").withAlpha (1.0f);
    const auto inkIn = [&panel, background] (juce::Rectangle<int> area)
    {
        int ink = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                ink += panel.getPixelAt (x, y) != background ? 1 : 0;
        return ink;
    };
    EXPECT_GT (inkIn (box), box.getHeight());
    EXPECT_EQ (inkIn (button.expanded (1).withTop (juce::jmax (0, button.getY() - 1))), 0);
}
} // namespace

TEST_F (EditorWindowTest, ARefusedLayoutFileSaysWhyOnThePanel)
{
    // One key written over and over, past what a layout file may hold: the
    // built-in layout is used, and the panel says why.
    const auto skin = vxm::getContentFolder().getChildFile ("Skins").getChildFile (processor.getSkinName());
    ASSERT_TRUE (skin.createDirectory());
    const auto file = skin.getChildFile ("layout.data");
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("PanelFrame pos 1 2 3 4\n", 20000)));

    for (const auto scale : vxmtest::uiScales)
    {
        SCOPED_TRACE (scale);
        auto& window = open (scale);
        juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;
        const auto& problem = layout->getLayoutHelper().getLoadProblem();
        EXPECT_TRUE (problem.startsWith ("The layout file holds ")) << problem;
        EXPECT_EQ (window.getPanelProblem(), problem);
        EXPECT_EQ (window.getPanelImage().getBounds(), window.getLocalBounds());
        vxmtest::snapshotComponent (window, "editor_window_refused_layout_" + juce::String (scale));
        expectSkinProblemInItsCorner (window);
        close();
    }

    // A layout file that can be read says nothing.
    ASSERT_TRUE (file.replaceWithText ("PanelFrame pos 1 2 3 4\n"));
    auto& window = open (0.5f);
    EXPECT_TRUE (window.getPanelProblem().isEmpty());
    close();

    skin.deleteRecursively();
}

TEST_F (EditorWindowTest, SkinPicturesPastTheWindowAreRefusedByTheirHeaders)
{
    // One flat colour: small on disk (a few tens of KB at 4096 x 4096), but
    // decoding it once took seconds and hundreds of MB at every opening.
    const auto huge = vxmtest::flatPngOf (4096, juce::Colours::darkred);
    EXPECT_LT (huge.getSize(), (size_t) 200 * 1024);

    // The longest reason a picture is refused with: a header claiming the largest sides.
    const auto widest = vxmtest::pngOf ({ { "IHDR", vxmtest::headerOf (0xffffffffu, 0xffffffffu, 8, 6) },
                                          { "IDAT", vxmtest::zlibOf ("\0", 1) }, { "IEND", {} } });

    // Within the sides, but slow to decode: the header refuses them, so the
    // image data can be a token.
    const auto headerOnly = [] (juce::uint32 width, juce::uint32 height, int depth, int colourType, int interlace)
    {
        return vxmtest::pngOf ({ { "IHDR", vxmtest::headerOf (width, height, depth, colourType, interlace) },
                                 { "IDAT", vxmtest::zlibOf ("\0", 1) }, { "IEND", {} } });
    };

    const struct
    {
        const char* name;
        juce::MemoryBlock png;
        const char* problem;
    } refusals[] {
        { "4096", huge, "panel.png is 4096 x 4096, larger than a skin can use (2048 x 2048)" },
        { "widest", widest, "panel.png is 4294967295 x 4294967295, larger than a skin can use (2048 x 2048)" },
        { "8192x512", headerOnly (8192, 512, 8, 6, 0), "panel.png is 8192 x 512, larger than a skin can use (2048 x 2048)" },
        { "rgba16", headerOnly (2048, 2048, 16, 6, 0), "panel.png is 2048 x 2048, too slow to decode at 16 bits" },
        { "interlaced", headerOnly (2048, 2048, 8, 6, 1),
          "panel.png is 2048 x 2048, too slow to decode interlaced" },
        { "interlaced16", headerOnly (2048, 2048, 16, 6, 1),
          "panel.png is 2048 x 2048, too slow to decode at 16 bits and interlaced" },
    };

    const auto decodesBefore = qlw::SkinPicture::getNumDecodes();
    for (const auto& refusal : refusals)
    {
        placeSkinPicture (refusal.png);

        for (const auto scale : vxmtest::uiScales)
        {
            SCOPED_TRACE (juce::String (refusal.name) + " at " + juce::String (scale));
            auto& window = open (scale);
            const auto& panel = window.getPanelImage();
            EXPECT_EQ (panel.getBounds(), window.getLocalBounds());
            EXPECT_EQ (window.getPanelProblem(), refusal.problem);
            vxmtest::snapshotComponent (window, "editor_window_refused_skin_" + juce::String (refusal.name) + "_"
                                                    + juce::String (scale));

            expectSkinProblemInItsCorner (window);
            close();
        }
    }
    EXPECT_EQ (qlw::SkinPicture::getNumDecodes(), decodesBefore) << "a refused picture reached the decoder";
}

TEST_F (EditorWindowTest, TheLargestSkinPictureIsDecodedOffTheMessageThreadAndOthersOnce)
{
    // The costliest picture a skin may have: decoded and resized to the window
    // off the message thread, the plain panel showing meanwhile, then the
    // picture with no reason given. The message thread resizes nothing.
    placeSkinPicture (vxmtest::picturePngOf (2048, 2048, 16, 4, false));
    const auto messageResizesBefore = qlw::SkinPicture::getNumMessageThreadResizes();
    {
        auto& window = open (0.5f);
        EXPECT_TRUE (window.getPanelProblem().isEmpty());
        EXPECT_EQ (window.getPanelPictureSide(), 0);

        const auto giveUp = juce::Time::getMillisecondCounter() + 120000;
        while (window.getPanelPictureSide() != 2048 && juce::Time::getMillisecondCounter() < giveUp)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        EXPECT_EQ (window.getPanelPictureSide(), 2048);
        EXPECT_EQ (window.getPanelImage().getBounds(), window.getLocalBounds());
        EXPECT_TRUE (window.getPanelProblem().isEmpty());
        juce::Image canvas (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
        juce::Graphics g (canvas);
        window.paintEntireComponent (g, true);
        close();
    }
    EXPECT_EQ (qlw::SkinPicture::getNumMessageThreadResizes(), messageResizesBefore);

    // A later opening at the same size finds it resized and shows it at once.
    {
        const auto resizesBefore = qlw::SkinPicture::getNumResizes();
        const auto decodesBeforeReopening = qlw::SkinPicture::getNumDecodes();
        auto& window = open (0.5f);
        EXPECT_EQ (window.getPanelPictureSide(), 2048);
        vxmtest::snapshotComponent (window, "editor_window_largest_skin_picture_0.5");
        EXPECT_EQ (qlw::SkinPicture::getNumResizes(), resizesBefore) << "resized again at a later opening";
        EXPECT_EQ (qlw::SkinPicture::getNumDecodes(), decodesBeforeReopening);
        close();
    }

    // A picture the window can show: decoded once, then shared by every opening.
    placeSkinPicture (vxmtest::flatPngOf (200, juce::Colours::darkred));
    const auto beforeNormal = qlw::SkinPicture::getNumDecodes();
    for (int opening = 0; opening < 3; ++opening)
    {
        auto& window = open (0.5f);
        EXPECT_EQ (window.getPanelPictureSide(), 200);
        EXPECT_EQ (window.getPanelImage().getBounds(), window.getLocalBounds());
        EXPECT_EQ (window.getPanelImage().getPixelAt (2, 2), juce::Colours::darkred);
        EXPECT_TRUE (window.getPanelProblem().isEmpty());
        close();
    }
    EXPECT_GE (qlw::SkinPicture::getNumDecodes() - beforeNormal, 1);
    EXPECT_LE (qlw::SkinPicture::getNumDecodes() - beforeNormal, 2) << "each file once, not at every opening";
}

TEST_F (EditorWindowTest, DefaultStatePicturesAtEachScale)
{
    for (const auto scale : vxmtest::uiScales)
    {
        auto& window = open (scale);
        // No envelope source: the amount is dimmed from the first picture on.
        ASSERT_FALSE (window.getChild ("envAmount").isEnabled());
        const auto image = vxmtest::snapshotComponent (window, "editor_window_default_" + juce::String (scale));
        ASSERT_EQ (image.getWidth(), (int) (1000 * scale));

        // The bar names the init preset, in light text on its dark top row.
        using PresetsBar = VexmoreEditor::PresetsBar;
        auto* bar = dynamic_cast<PresetsBar*> (&window.getChild ("presets"));
        ASSERT_NE (bar, nullptr);
        EXPECT_EQ (bar->getPresetText(), "Default :: Init");
        const auto barTop = bar->getBounds().withHeight (bar->getHeight() / 2).reduced (bar->getWidth() / 4, 2);
        float brightest = 0.0f;
        for (int x = barTop.getX(); x < barTop.getRight(); ++x)
            brightest = juce::jmax (brightest, image.getPixelAt (x, barTop.getCentreY()).getBrightness());
        EXPECT_GT (brightest, 0.6f) << scale;

        // The default view reads "Samples" and the filter starts Off.
        EXPECT_EQ (vxm::ViewSelector::getViewName (processor.getCurrentView()), "Samples");
        EXPECT_FALSE (window.getAttachment ("filter_cutoff").getComponent()->isEnabled());

        // With no envelope source the amount is disabled: dimmer than the
        // source's "Off" beside it, yet it reads on the panel at every size.
        const auto amount = window.getChild ("envAmount").getBounds();
        EXPECT_GE (vxmtest::textContrastIn (image, amount), 4.5) << scale;
        const auto brightestIn = [&image] (juce::Rectangle<int> box)
        {
            float brightest = 0.0f;
            for (int y = box.getY(); y < box.getBottom(); ++y)
                for (int x = box.getX(); x < box.getRight(); ++x)
                    brightest = juce::jmax (brightest, image.getPixelAt (x, y).getBrightness());
            return brightest;
        };
        EXPECT_LT (brightestIn (amount), brightestIn (window.getChild ("envSource").getBounds()) - 0.1f) << scale;

        // The indicator column is darker than the panel beside it.
        const auto column = window.getIndicator (2).getBounds().getCentre();
        EXPECT_LT (image.getPixelAt (column.x, column.y).getBrightness(),
                   image.getPixelAt (column.x, (int) (5 * scale)).getBrightness() + 0.001f);

        // The limiter light is lit green while the limiter is on (its default).
        const auto light = window.getChild ("limiterLight").getBounds().getCentre();
        const auto lit = image.getPixelAt (light.x, light.y);
        EXPECT_GT (lit.getGreen(), lit.getRed() + 60) << scale;
        close();
    }
}

// The Default/Plate switch belongs to the reverb send: it sits in that send's
// column, clear of its knob and edit button and of the list view's selector and
// header, and its text reads at least as large as the send's own label.
TEST_F (EditorWindowTest, ThePlateSwitchSitsWithTheReverbSendAndReadsAsLargeAsItsLabel)
{
    for (const auto scale : vxmtest::uiScales)
    {
        auto& window = open (scale);
        const auto image = vxmtest::snapshotComponent (window, "editor_window_plate_switch_" + juce::String (scale));
        const auto selector = window.getChild ("plateSelector").getBounds();
        const auto knob = window.getAttachment ("reverb_send").getComponent()->getBounds();
        const auto edit = window.getChild ("reverbEdit").getBounds();

        EXPECT_TRUE (window.getLocalBounds().contains (selector)) << scale;
        EXPECT_GE (selector.getY(), knob.getBottom()) << "below its knob at " << scale;
        EXPECT_LT (selector.getY() - knob.getBottom(), (int) (60 * scale)) << scale;
        EXPECT_LT (selector.getX(), knob.getRight()) << scale;
        EXPECT_GT (selector.getRight(), knob.getX()) << scale;
        for (const auto& other : { edit, window.getChild ("viewSelector").getBounds(), window.getList (0).getBounds() })
            EXPECT_FALSE (selector.intersects (other)) << other.toString() << " at " << scale;

        // The ink of its text, inside the border, against the cap height of
        // the send label's font at this scale.
        const auto inside = selector.reduced (3);
        int top = -1, bottom = -1;
        for (int y = inside.getY(); y < inside.getBottom(); ++y)
            for (int x = inside.getX(); x < inside.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.6f)
                {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
        const auto sendFont = qlw::Fonts::regular().withHeight (
            qlw::Fonts::readableHeight (vxm::ReverbPlateSelector::sendLabelHeight * scale));
        ASSERT_GE (top, 0) << scale;
        EXPECT_GE (bottom - top + 1, (int) (sendFont.getAscent() * 0.65f)) << scale;
        close();
    }
}

// With a step editor open, no "Note on step" row peeks out cut above it: a row
// the editor (and its shadow) covers is hidden, the rest stay whole.
TEST_F (EditorWindowTest, NoteOnStepRowsAboveAnOpenEditorAreWholeOrHidden)
{
    auto& controller = processor.getController();
    if (controller.getFilterListState().getNumRows() == 0)
        controller.addFilterRow (-1);

    for (const auto scale : vxmtest::uiScales)
    {
        auto& window = open (scale);
        controller.editFilterRow (0);
        runPendingMessages();
        const auto shadowTop = window.getChild ("editorShadow").getY();
        const auto image = vxmtest::snapshotComponent (window, "editor_window_filter_editor_" + juce::String (scale));

        // Nothing of a hidden row, nor of its label, shows through the shadow above the editor.
        const auto rows = window.getChild ("dropdown0").getBounds();
        const auto sliver = juce::Rectangle<int> (0, shadowTop, rows.getRight(), window.getChild ("filterEditor").getY() - shadowTop);
        EXPECT_TRUE (vxmtest::inkBounds (image, sliver, 0.3f).isEmpty()) << vxmtest::inkBounds (image, sliver, 0.3f).toString();

        int shown = 0;
        for (int k = 0; k < 5; ++k)
        {
            auto& row = window.getChild ("dropdown" + juce::String (k));
            if (row.isVisible())
            {
                ++shown;
                EXPECT_LE (row.getBottom(), shadowTop) << k << " at " << scale;
            }
        }
        EXPECT_GE (shown, 2) << scale;

        controller.closeEditor();
        runPendingMessages();
        for (int k = 0; k < 5; ++k)
            EXPECT_TRUE (window.getChild ("dropdown" + juce::String (k)).isVisible()) << k << " at " << scale;
        close();
    }
}

TEST_F (EditorWindowTest, CreditsCarryTheVersionAndTheVst3LineOnlyInTheVst3Module)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    VexmoreAudioProcessor vst3;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    const auto vst3Credits = VexmoreEditor::getCreditsText (vst3);
    const auto otherCredits = VexmoreEditor::getCreditsText (processor);
    const juce::String trademark ("VST is a trademark of Steinberg Media Technologies GmbH");

    EXPECT_TRUE (vst3Credits.contains (trademark));
    EXPECT_FALSE (otherCredits.contains (trademark));
    for (const auto& text : { vst3Credits, otherCredits })
    {
        EXPECT_TRUE (text.startsWith ("vexmore v1.4.1"));
        EXPECT_FALSE (text.contains ("{{"));
    }
}

// This build has no content server, so the prompt can offer only the folder:
// it is shown at the first opening of the run and not again. A window that
// never reaches the screen (a host asking its size, a window closed at once,
// or one the host keeps unshown for a while) never showed it, so the next one
// still does. It is the real prompt, beside the credits picture, and its
// buttons lie within its width.
TEST_F (EditorWindowTest, MissingFactoryContentIsPromptedOncePerRun)
{
    ASSERT_FALSE (vxm::ContentServer::configured().isAvailable());
    contentMarker().deleteFile();

    // Dropped before its first tick, and held unshown across several of them:
    // its own, as the shared clock gives them, and more run here, each with
    // the calls it posts let through.
    for (const auto ticks : { 0, 5 })
    {
        auto& unshown = create (0.666f);
        const auto wakes = qlw::SharedTimer::getClockWakeCount();
        ASSERT_TRUE (waitFor ([&] { return qlw::SharedTimer::getClockWakeCount() >= wakes + ticks; }));
        for (int tick = 0; tick < ticks; ++tick)
        {
            unshown.timerCallback();
            runPendingMessages();
        }
        EXPECT_FALSE (unshown.getModal().isVisible()) << ticks;
        close();
    }

    // Lies over the window, drawing nothing, and counts its paints.
    struct Probe : juce::Component
    {
        Probe() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics&) override { ++paints; }
        int paints = 0;
    };

    for (int opening = 0; opening < 3; ++opening)
    {
        Probe probe;
        const auto onScreen = opening == 0 && std::getenv ("DISPLAY") != nullptr;
        // On screen, the window is shown before any of its timers can tick, as a
        // host shows it; a window that never gets one is prompted at a tick.
        auto& window = onScreen ? create (0.5f) : open (opening == 0 ? 0.5f : 0.666f);

        // The prompt blurs a picture of the window: it waits for the window's
        // first frame, which it would otherwise delay by a second full paint.
        if (onScreen)
        {
            EXPECT_FALSE (window.getModal().isVisible()) << "the window has not drawn yet";
            vxm::internWindowManagerAtoms();
            window.addAndMakeVisible (probe);
            probe.setBounds (window.getLocalBounds());
            window.addToDesktop (0);
            window.setVisible (true);
        }

        // Off screen the prompt would come at the window's next tick: that tick
        // is run here and the call it posts let through, so a later opening has
        // truly passed the point where a prompt would have shown.
        if (! onScreen)
        {
            window.timerCallback();
            vxmtest::runPendingMessages();
        }

        const auto prompted = opening == 0 ? waitFor ([&window] { return window.getModal().isVisible(); })
                                           : window.getModal().isVisible();
        EXPECT_EQ (prompted, opening == 0) << opening;

        if (onScreen)
        {
            EXPECT_GE (probe.paints, 2) << "the window's first frame, then the prompt's picture of it";
            window.removeChildComponent (&probe);
            window.removeFromDesktop();
        }

        if (prompted)
        {
            EXPECT_TRUE (window.getModal().getBody().getTitle() == "Missing Factory Content");
            runPendingMessages();
            vxmtest::snapshotComponent (window, "editor_window_missing_content_0.5");

            auto* content = window.getModal().getBody().getChildComponent (0);
            ASSERT_NE (content, nullptr);
            EXPECT_GT (content->getX(), window.getModal().getBody().getHeight() / 3) << "beside the picture";
            for (auto* child : content->getChildren())
                if (child->isVisible())
                    EXPECT_TRUE (content->getLocalBounds().contains (child->getBounds())) << child->getName();
        }
        close();
    }
}

TEST_F (EditorWindowTest, OpeningAWindowKeepsThePicturesAnotherWindowResized)
{
    auto& first = open (0.666f);
    runPendingMessages();
    first.createComponentSnapshot (first.getLocalBounds(), true, 1.0f); // resizes the knob bodies

    auto* gain = first.getAttachment ("gain").getBigKnob();
    juce::SharedResourcePointer<qlw::UIKit::ResizedImageCache> cache;
    const auto resized = cache->getImage ({}, gain->getImageKey(), gain->getWidth(), gain->getHeight());
    ASSERT_TRUE (resized.isValid());

    VexmoreAudioProcessor second;
    second.setUiScale (0.666f);
    std::unique_ptr<juce::AudioProcessorEditor> other (second.createEditorIfNeeded());
    runPendingMessages(); // the deferred skin refresh of the new window

    // The same pixels, not a picture resized afresh (an invalid source would give an invalid one).
    EXPECT_TRUE (cache->getImage ({}, gain->getImageKey(), gain->getWidth(), gain->getHeight()) == resized);
    second.editorBeingDeleted (other.get());
}

TEST_F (EditorWindowTest, TheOpeningWindowDrawsItsPanelOnce)
{
    // The deferred skin refresh of a window opening on the loaded skin keeps the
    // panel the constructor drew; only a new skin draws it again.
    processor.setUiScale (0.666f);
    editor.reset (dynamic_cast<VexmoreEditor*> (processor.createEditorIfNeeded()));
    const auto drawn = editor->getPanelImage();
    ASSERT_TRUE (drawn.isValid());
    runPendingMessages();
    EXPECT_TRUE (editor->getPanelImage() == drawn);

    editor->refreshSkin();
    EXPECT_FALSE (editor->getPanelImage() == drawn);
}

TEST_F (EditorWindowTest, OpensAndClosesTwentyTimesOverTwoProcessors)
{
    VexmoreAudioProcessor second;
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        auto& owner = cycle % 2 == 0 ? processor : second;
        std::unique_ptr<juce::AudioProcessorEditor> window (owner.createEditorIfNeeded());
        ASSERT_NE (window, nullptr);
        runMessageLoop (cycle % 3 == 0 ? 0 : 5); // some close before the deferred refresh
        owner.editorBeingDeleted (window.get());
        window.reset();
    }
    runPendingMessages();
}
} // namespace

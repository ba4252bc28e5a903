// The plug-in window's size, placement and painting: every child placed from
// the skin's layout times the UI scale, the panel picture and the static labels.
// Message thread only; see PluginEditor.cpp for the rest of the window.

#include "ui/PluginEditor.h"

#include "model/ContentFolder.h"
#include "qlw/graphics/Contrast.h"
#include "qlw/graphics/SkinPicture.h"
#include "qlw/uikit/BigKnob.h"
#include "qlw/uikit/SliderValuePopup.h"
#include "qlw/uikit/SmallKnob.h"
#include "qlw/utility/Fonts.h"

#include <cmath>

namespace
{
// The panel picture's own pixel size when the skin brings none: the static
// labels are placed in these coordinates whatever the UI scale.
constexpr int plainPanelSide = 2000;

juce::File skinFolder (const juce::String& skin)
{
    return vxm::getContentFolder().getChildFile ("Skins").getChildFile (skin);
}
} // namespace

void VexmoreEditor::setUIScale (float scale)
{
    uiScale = scale;
    processor.setUiScale (scale);

    // The limits go to the constrainer alone: set through the editor they would
    // first clamp the old size into an in-between one that the host is asked
    // for too, and offer the window to the host as resizable, which it is not.
    // They follow the size the host really gave.
    setSize ((int) (1000 * uiScale), (int) (1000 * uiScale));
    const auto side = getWidth();
    if (auto* constrainer = getConstrainer())
        constrainer->setSizeLimits (side, side, side, 2 * side);
    updateSliderPopups();
}

void VexmoreEditor::followSizeGiven()
{
    // A host that keeps its window as it was hands the editor its old size back:
    // lay out for that size, so nothing is clipped and no label is drawn for a
    // size the window does not have. Other sizes (a host's passing allocation)
    // leave the scale alone.
    const auto side = getWidth();
    if (side <= 0 || side == (int) (1000 * uiScale))
        return;

    for (const auto scale : vxm::EditorHost::uiScales)
    {
        if (side == (int) (1000 * scale))
        {
            uiScale = scale;
            processor.setUiScale (scale);
            return;
        }
    }
}

void VexmoreEditor::resized()
{
    followSizeGiven();

    const auto font = qlw::Fonts::regular (13.0f, uiScale);
    for (auto& label : macroLabels)
        label.setFont (font);

    layoutComplex();
    updateSliderPopups();
}

void VexmoreEditor::layoutComplex()
{
    const auto& store = layout->getLayoutHelper();
    auto pos = [&store] (const char* key, juce::Rectangle<int> fallback) { return store.getPosition (key, fallback); };
    auto S = [this] (double v) { return scaled (v); };

    getModal().setBounds (getLocalBounds());
    fileDropOverlay.setBounds (getLocalBounds());
    settingsOverlay.setBounds (getLocalBounds());

    auto p = pos ("add_samples_position", { 50, 50, 100, 100 });
    addSamplesButton.setVisible (true);
    addSamplesButton.setBounds (S (p.getX()), S (p.getY()), S (170), S (45));

    p = pos ("master_position", { 877, 143, 981, 134 });
    gainAttachment->setCentredBounds (S (p.getX()), S (p.getY()), S (155), S (155));

    p = pos ("safety_limiter_position", { 960, 230, 30, 20 });
    safetyLimitAttachment->setCentredBounds (S (p.getX()), S (p.getY()), S (p.getWidth()), S (p.getHeight()));

    const auto knobs = pos ("safety_limiter_knobs_position", { 850, 267, 80, 50 });
    const auto d = S (knobs.getHeight());
    safetyLimitHoldAttachment->setCentredBounds (S (knobs.getX()), S (knobs.getY()), d, d);
    safetyLimitReleaseAttachment->setCentredBounds (S (knobs.getX() + knobs.getWidth()), S (knobs.getY()), d, d);

    p = pos ("safety_limiter_light_position", { 962, 209, 44, 100 });
    limiterLight.setBounds (S (p.getX()), S (p.getY()), S (p.getWidth()), S (p.getWidth()));

    p = pos ("filter_offset_range_position", { 92, 430, 515, 0 });
    filterOffsetAttachment->setVisible (true);
    filterOffsetAttachment->setCentredBounds (S (p.getX()), S (p.getY()), S (175), S (175));
    filterRangeAttachment->setVisible (true);
    filterRangeAttachment->setCentredBounds (S (p.getX()), S (p.getWidth()), S (50), S (20));

    p = pos ("options_menu_position", { 7, 7, 727, 51 });
    optionsMenu.setBounds (S (p.getWidth()), S (p.getHeight()), S (61), S (22));

    const auto driveMode = pos ("filter_drive_mode_position", { 945, 512, 860, 304 });
    filterMode->setVisible (true);
    filterMode->setBounds (S (driveMode.getWidth()), S (driveMode.getHeight()), S (150), S (33));

    p = pos ("filter_cutoff_res_position", { 905, 410, 865, 512 });
    filterCutoffAttachment->setVisible (true);
    filterCutoffAttachment->setCentredBounds (S (p.getX()), S (p.getY()), S (175), S (175));
    filterResAttachment->setVisible (true);
    filterResAttachment->setCentredBounds (S (p.getWidth()), S (p.getHeight()), S (90), S (90));

    filterDriveAttachment->setVisible (true);
    filterDriveAttachment->setCentredBounds (S (driveMode.getX()), S (driveMode.getY()), S (90), S (90));

    p = pos ("filter_env_source_amount_position", { 854, 564, 895, 586 });
    ladderEnvSource->setVisible (true);
    ladderEnvSource->setBounds (S (p.getX()), S (p.getY()), S (110), S (20));
    ladderEnvAmount->setVisible (true);
    ladderEnvAmount->setBounds (S (p.getWidth()), S (p.getHeight()), S (73), S (16));

    p = pos ("timing_auto_position", { 726, 175, 435, 230 });
    timing->setBounds (S (p.getX()), S (p.getY()), S (100), S (40));
    autoVexmoreAttachment->setBounds (S (p.getWidth()), S (p.getHeight()), S (50), S (30));

    p = pos ("undo_button_position", { 697, 123, 0, 0 });
    undoButton.setBounds (S (p.getX()), S (p.getY()), S (130), S (43));

    p = pos ("preset_position", { 265, 10, 100, 100 });
    presetsWidget->setBounds (S (p.getX()), S (p.getY()), S (450), S (64));

    p = pos ("macro_position", { 319, 100, 393, 62 });
    for (int k = 0; k < 4; ++k)
        macroAttachments[(size_t) k]->setBounds (S (p.getX() + macroSpacing * k), S (p.getY()), S (100), S (100));

    // Each name keeps to its knob's column, a gap short of the next one's,
    // with room for two lines (the switch below leaves no more).
    const auto column = S (macroSpacing - macroNameGap);
    const auto twoLines = (int) std::ceil (2.0f * macroLabels[0].getFont().getHeight());
    p = pos ("macro_labels_position", { 0, -11, 0, 0 });
    for (size_t k = 0; k < 4; ++k)
    {
        const auto knob = macroAttachments[k]->getComponent()->getBounds();
        macroLabels[k].setBounds ((int) (p.getX() * uiScale) + knob.getCentreX() - column / 2,
                                  (int) (p.getY() * uiScale + knob.getBottom()), column, twoLines);
    }

    p = pos ("delay_send_position", { 8, 680, 31, 785 });
    delaySendAttachment->setBounds (S (p.getX()), S (p.getY()), S (85), S (85));
    delayEditButton->setBounds (S (p.getWidth()), S (p.getHeight()), S (40), S (20));

    p = pos ("reverb_send_position", { 8, 838, 31, 942 });
    reverbSendAttachment->setBounds (S (p.getX()), S (p.getY()), S (85), S (85));
    plateSendAttachment->setBounds (S (p.getX()), S (p.getY()), S (85), S (85));
    reverbEditButton->setBounds (S (p.getWidth()), S (p.getHeight()), S (40), S (20));

    reverbPlateSelector.placeForScale (uiScale);

    // A row the open step editor (and its shadow) covers is hidden, so no sliver
    // of it shows above the editor.
    const auto editorOpen = controller.isEditingSamples() || controller.isEditingAmplitude()
                            || controller.isEditingPitch() || controller.isEditingFilter();
    const auto editorShadowTop = S (store.getValue ("editor_top_position", 222.0)) - (int) (10 * uiScale);
    p = pos ("noteon_rules_position", { 85, 150, -70, 160 });
    for (int k = 0; k < 5; ++k)
    {
        auto& dropdown = *listRuleDropdowns[(size_t) k];
        dropdown.setBounds (S (p.getX()), S (p.getY() + 30 * k), S (200), S (30));
        const auto shown = ! editorOpen || dropdown.getBottom() <= editorShadowTop;
        if (shown != dropdown.isVisible())
        {
            dropdown.setVisible (shown);
            repaint(); // the row's label goes and comes with it
        }
    }

    p = pos ("arp_position", { 360, 275, 190, 0 });
    arpMode->setBounds (S (p.getX()), S (p.getY()), S (180), S (25));
    arpOctave->setBounds (S (p.getX() + p.getWidth()), S (p.getY() + p.getHeight()), S (100), S (25));

    p = pos ("lfo_position", { 200, 330, 100, 100 });
    lfoControls->setVisible (true);
    lfoControls->setBounds (S (p.getX()), S (p.getY()), S (600), S (240));

    // The step-editor band.
    auto area = getLocalBounds();
    area.removeFromTop (S (store.getValue ("editor_top_position", 222.0)));
    auto band = area.removeFromTop (S (380));
    for (juce::Component* editor : std::initializer_list<juce::Component*> { &sampleEditor, &amplitudeEditor,
                                                                              &filterEditor, &pitchEditor })
        editor->setBounds (band);
    sampleEditorExtras.setBounds (band.getX(), band.getBottom(), band.getWidth(),
                                  controller.isInsertPanelShown() ? S (150) : 0);
    band.translate (0, (int) (-10 * uiScale));
    auto extra = S (19);
    if (controller.isEditingSamples() && controller.isInsertPanelShown())
        extra = S (150);
    band.setHeight (band.getHeight() + extra);
    editorShadow.setBounds (band);
    editorShadow.setShadowSize ((int) (10 * uiScale));

    const auto rowHeight = (int) (30 * uiScale);
    auto allLists = lists();
    auto allIndicators = indicators();
    for (size_t k = 0; k < allLists.size(); ++k)
    {
        allLists[k]->setScale (uiScale);
        allIndicators[k]->setRowHeight (rowHeight);
    }
    sampleIndicator.setNumRows (controller.getSampleListState().getNumRows());
    amplitudeIndicator.setNumRows (controller.getAmplitudeListState().getNumRows());
    pitchIndicator.setNumRows (controller.getPitchListState().getNumRows());
    filterIndicator.setNumRows (controller.getFilterListState().getNumRows());
    effectIndicator.setNumRows (controller.getEffectListState().getNumRows());

    // The lists and the indicator column left of them.
    p = pos ("list_position", { 123, 620, 25, 0 });
    auto listArea = getLocalBounds();
    listArea.removeFromLeft (S (p.getX()));
    listArea.removeFromTop (S (p.getY()));
    listArea.removeFromRight (S (p.getWidth()));
    listArea.removeFromBottom (S (p.getHeight()));
    for (auto* list : allLists)
        list->setBounds (listArea);

    auto strip = listArea.withWidth (S (5));
    strip.removeFromTop (S (35));
    const int offsets[] { 25, 20, 15, 10, 5 };
    for (size_t k = 0; k < allIndicators.size(); ++k)
        allIndicators[k]->setBounds (strip.translated ((int) (-offsets[k] * uiScale), 0));

    viewSelector.setVisible (true);
    viewSelector.setBounds (listArea.getX() - S (116), listArea.getY(), S (116),
                            sampleIndicator.getY() - listArea.getY());

    loadPanelImage();
}

//==============================================================================
void VexmoreEditor::loadPanelImage()
{
    const auto skin = controller.getSkinName();
    // A layout file refused for its size leaves the built-in layout in its
    // place; the musician is told why, as of a refused picture.
    const auto& layoutProblem = layout->getLayoutHelper().getLoadProblem();
    const auto key = skin + "@" + juce::String (uiScale) + "@" + getLocalBounds().toString() + "@" + layoutProblem;

    // Read once per skin, scale and size: a Controller broadcast re-runs the
    // layout, and decoding the panel there would stall every edit. The size
    // counts because a scale change passes through an in-between size (the
    // new limits clamp the old size first), and a plain panel made then would
    // be stretched over the final window, its labels with it.
    if (key == panelSkin && panelImage.isValid())
        return;

    panelSkin = key;
    panelProblem.clear();
    panelProblemBounds = {};
    panelPictureSide = 0;
    panelImage = {};

    if (getWidth() > 0)
    {
        // A large picture is decoded and resized to the window off the message
        // thread: the plain panel shows until it is ready, then the panel is
        // made again with it.
        juce::Point<int> pictureSize;
        const auto window = getLocalBounds().getBottomRight();
        const auto picture = qlw::SkinPicture::loadResizedOrLater (
            skinFolder (skin).getChildFile ("panel.png"), [window] (int, int) { return window; }, &panelProblem, nullptr,
            [safe = juce::Component::SafePointer<VexmoreEditor> (this)]
            {
                if (safe == nullptr)
                    return;
                safe->panelSkin.clear();
                safe->loadPanelImage();
                safe->repaint();
            },
            &pictureSize);

        if (picture.isValid())
        {
            // The labels are drawn into this window's copy; the resized picture is shared.
            panelImage = picture.createCopy();
            panelPictureSide = pictureSize.x;
        }
    }

    if (layoutProblem.isNotEmpty())
        panelProblem = panelProblem.isEmpty() ? layoutProblem : panelProblem + " " + layoutProblem;

    if (panelPictureSide == 0 && getWidth() > 0)
    {
        // Before the factory pack is installed there is no panel: a plain one
        // in the skin's background colour still carries every label.
        panelImage = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), false);
        juce::Graphics g (panelImage);
        g.fillAll (layout->getColour ("ColourBackground").withAlpha (1.0f));

        if (panelProblem.isNotEmpty())
            drawPanelProblem (g, layout->getColour ("ColourBackground").withAlpha (1.0f));
    }
    else if (getWidth() <= 0)
    {
        panelSkin.clear();
    }

    drawStaticLabels();
}

void VexmoreEditor::drawPanelProblem (juce::Graphics& g, juce::Colour background)
{
    // A skin whose picture was refused says why, in the free corner above
    // "+ add samples" and left of the preset bar, a little clear of both. The
    // text keeps its readable height and wraps at words to the corner's width;
    // the longest reason takes two lines at the smallest size.
    const auto button = addSamplesButton.getBounds();
    const auto presets = presetsWidget->getBounds();
    const auto gap = juce::jmax (1, scaled (4));
    const auto right = presets.getY() < button.getY() && presets.getX() > button.getX() ? presets.getX() : button.getRight();
    const auto corner = juce::Rectangle<int>::leftTopRightBottom (scaled (8), scaled (2), right - gap, button.getY() - gap);

    if (corner.isEmpty())
        return;

    const auto font = qlw::Fonts::regular (11.0f, uiScale);
    juce::GlyphArrangement text;
    text.addJustifiedText (font, "Skin: " + panelProblem, (float) corner.getX(), (float) corner.getY() + font.getAscent(),
                           (float) corner.getWidth(), juce::Justification::left);
    panelProblemBounds = text.getBoundingBox (0, -1, false).getSmallestIntegerContainer();

    // A reason longer than the corner holds loses its last lines, not the controls' room.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (corner);
    g.setColour (qlw::readableTextColour (layout->getColour ("ColourWhite"), background));
    text.draw (g);
}

int VexmoreEditor::getPanelSide() const noexcept
{
    return panelPictureSide > 0 ? panelPictureSide : plainPanelSide;
}

void VexmoreEditor::drawStaticLabels()
{
    if (! panelImage.isValid())
        return;

    const auto& store = layout->getLayoutHelper();
    auto pos = [&store] (const char* key, juce::Rectangle<int> fallback) { return store.getPosition (key, fallback); };
    // Labels are placed in the panel picture's pixels; the panel, made at the
    // window's size, takes them scaled down from the picture's own side, each
    // still at least the readable minimum once scaled.
    const auto toWindow = (float) panelImage.getWidth() / (float) getPanelSide();
    auto font = [toWindow] (float height)
    {
        return qlw::Fonts::inUnits (qlw::Fonts::regular (height, toWindow), toWindow);
    };

    juce::Graphics g (panelImage);
    g.addTransform (juce::AffineTransform::scale (toWindow));
    g.setColour (layout->getColour ("ColourWhite"));

    auto boxed = [&g, &font] (const juce::String& text, int x, int y, int w, int h, juce::Justification j, float size)
    {
        g.setFont (font (size));
        g.drawText (text, x, y, w, h, j, true);
    };

    const auto master = pos ("master_position", { 877, 143, 981, 134 });
    g.setFont (font (36.0f));
    g.drawMultiLineText ("Master\ngain", master.getX() + master.getWidth(), master.getY() + master.getHeight(), 100,
                         juce::Justification::left);

    const auto F = pos ("filter_offset_label_position", { 85, 670, 1150, 500 });
    const auto R = pos ("range_lines_position", { 151, 1045, 35, 0 });
    const auto L = pos ("safety_limiter_label_position", { 1700, 440, 1750, 518 });
    const auto K = pos ("safety_limiter_knobs_position", { 850, 267, 80, 50 });
    const auto A = pos ("auto_vexmore_label_position", { 640, 465, 100, 100 });
    const auto N = pos ("noteon_label_position", { 214, 250, 60, 0 });
    const auto M = pos ("macro_position", { 319, 100, 393, 62 });
    const auto O = pos ("macro_offset", { 228, -1, 100, 100 });
    const auto U = pos ("filter_cutoff_res_label_position", { 1749, 680, 1706, 910 });
    const auto Dr = pos ("filter_drive_label_position", { 1855, 910, 0, 0 });
    const auto D = pos ("delay_send_label_position", { 70, 1330, 69, 1510 });
    const auto V = pos ("reverb_send_label_position", { 65, 1645, 69, 1830 });
    const auto G = (int) store.getValue ("macro_gap", 170.0);
    const auto W = (int) (1.1f * font (40.0f).getStringWidthFloat ("Macros"));

    using J = juce::Justification;
    boxed ("Step filter offset", F.getX(), F.getY(), 240, 30, J::topLeft, 36);
    boxed ("Lo.", R.getX() - 54, R.getY() + R.getWidth(), 40, 40, J::centred, 36);
    boxed ("Med.", R.getX() + 2, R.getY() + R.getWidth(), 64, 40, J::centred, 36);
    boxed ("Hi.", R.getX() + 84, R.getY() + R.getWidth(), 40, 40, J::centred, 36);
    boxed ("Safety Limiter", L.getX(), L.getY(), 300, 30, J::topLeft, 36);
    boxed ("Hold", L.getWidth(), L.getHeight(), 100, 20, J::topLeft, 28);
    boxed ("Rel.", L.getWidth() + 2 * K.getWidth(), L.getHeight(), 100, 20, J::topLeft, 28);
    boxed ("Range:", F.getWidth(), F.getHeight(), 100, 30, J::topLeft, 40);
    boxed ("Auto-Vexmore", A.getX(), A.getY(), 300, 45, J::centredLeft, 40);
    boxed ("Note on step", N.getX(), N.getY(), 195, 20, J::topLeft, 40);
    boxed ("Macros", M.getX() + M.getWidth() + O.getX(), M.getY() + M.getHeight() - O.getY(), W, 25, J::centredTop, 40);
    boxed ("Cutoff", U.getX(), U.getY(), W, 15, J::centredTop, 36);
    boxed ("Res.", U.getWidth(), U.getHeight(), 65, 20, J::topLeft, 36);
    boxed ("Drive", Dr.getX(), Dr.getY(), 85, 20, J::topLeft, 36);

    for (int k = 0; k < 4; ++k)
        boxed (juce::String (k + 1), M.getX() + M.getWidth() + k * G + 8, M.getY() + M.getHeight() + 16, 40, 40,
               J::centred, 30);

    boxed ("Delay", D.getX(), D.getY(), 80, 30, J::topLeft, 30);
    boxed ("Send", D.getWidth(), D.getHeight(), 80, 30, J::topLeft, 30);
    boxed ("Reverb", V.getX(), V.getY(), 80, 30, J::topLeft, 30);
    boxed ("Send", V.getWidth(), V.getHeight(), 80, 30, J::topLeft, 30);

    // Brackets under the filter-offset knob around "Lo.", "Med." and "Hi.".
    g.setColour (layout->getColour ("ColourUILines"));
    const auto X = (float) R.getX();
    const auto Y = (float) R.getY();
    const float lines[][4] { { X, Y, X, Y + 20 },
                             { X, Y + 20, X - 32, Y + 20 },
                             { X - 32, Y + 40, X - 32, Y + 20 },
                             { X + 32, Y - 3, X + 32, Y + 30 },
                             { X + 64, Y, X + 64, Y + 20 },
                             { X + 64, Y + 20, X + 96, Y + 20 },
                             { X + 96, Y + 20, X + 96, Y + 40 } };
    for (const auto& line : lines)
        g.drawLine (line[0], line[1], line[2], line[3], 2.0f);
}

void VexmoreEditor::drawListRuleLabels (juce::Graphics& g)
{
    // Drawn with their rows rather than into the panel, so a row the open step
    // editor hides takes its label with it instead of leaving a sliver above the editor.
    const auto& store = layout->getLayoutHelper();
    const auto Q = store.getPosition ("noteon_rules_position", { 85, 150, -70, 160 });
    const auto N = store.getPosition ("noteon_label_position", { 214, 250, 60, 0 });
    const auto side = getPanelSide();
    if (side <= 0)
        return;

    const auto toWindow = (float) getWidth() / (float) side;
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::scale (toWindow));
    g.setColour (layout->getColour ("ColourWhite"));
    g.setFont (qlw::Fonts::inUnits (qlw::Fonts::regular (30.0f, toWindow), toWindow));

    const char* listNames[] { "Samples :", "Amplitude :", "Pitch :", "Filter :", "Effects :" };
    for (int k = 0; k < 5; ++k)
        if (listRuleDropdowns[(size_t) k]->isVisible())
            g.drawText (listNames[k], Q.getX() + Q.getWidth(), Q.getY() + Q.getHeight() + k * N.getWidth(), 150, 30,
                        juce::Justification::centredRight, true);
}

void VexmoreEditor::paint (juce::Graphics& g)
{
    if (panelImage.getBounds() == getLocalBounds())
        g.drawImageAt (panelImage, 0, 0);
    else if (panelImage.isValid())
        g.drawImageAt (imageCache->getImage (panelImage, "bgImageComplex", getWidth(), getHeight()), 0, 0);
    drawListRuleLabels (g);

    g.setColour (juce::Colours::black.withAlpha (layout->getValue ("indicator_bg_alpha", 0.5f)));
    g.fillRect (juce::Rectangle<int> (sampleIndicator.getPosition(), effectIndicator.getBounds().getBottomRight()));

    g.setColour (juce::Colours::white);
    const auto lineY = (float) effectIndicator.getY() + 1.0f;
    g.drawLine (0.0f, lineY, (float) effectIndicator.getRight(), lineY, 1.0f);

    // Only a frame on screen counts: a picture taken of a window the host
    // never showed, or keeps hidden, is seen by nobody.
    if (! framePainted && isOnScreen())
    {
        framePainted = true;
        releasePendingPrompt();
    }
}

void VexmoreEditor::updateSliderPopups()
{
    const std::pair<qlw::UIKit::ControlParameterAttachment*, int> knobs[] {
        { gainAttachment.get(), 35 },          { filterOffsetAttachment.get(), 150 },
        { safetyLimitHoldAttachment.get(), 15 }, { safetyLimitReleaseAttachment.get(), 15 },
        { filterCutoffAttachment.get(), 40 },  { filterResAttachment.get(), 10 },
        { filterDriveAttachment.get(), 10 },   { delaySendAttachment.get(), 75 },
        { reverbSendAttachment.get(), 75 },    { macroAttachments[0].get(), 10 },
        { macroAttachments[1].get(), 10 },     { macroAttachments[2].get(), 10 },
        { macroAttachments[3].get(), 10 },
    };

    for (const auto& [attachment, n] : knobs)
    {
        auto& slider = *attachment->getSlider();
        qlw::UIKit::setPopupDisplayEnabled (slider, true, true, this, 2000, scaled (n), slider.getHeight() / 2);
    }

    lfoControls->updateSliderPopups();
}

void VexmoreEditor::showOpenStepEditor()
{
    const std::pair<vxm::EditorBase*, bool> editors[] { { &amplitudeEditor, controller.isEditingAmplitude() },
                                                        { &filterEditor, controller.isEditingFilter() },
                                                        { &pitchEditor, controller.isEditingPitch() } };
    for (const auto& [editor, open] : editors)
    {
        const auto wasVisible = editor->isVisible();
        editor->setVisible (open);
        // The editor ignored this broadcast while hidden: bring it up to date now.
        if (open && ! wasVisible)
            dynamic_cast<juce::ChangeListener*> (editor)->changeListenerCallback (&controller);
    }
}

void VexmoreEditor::updateListVisibility()
{
    const auto view = processor.getCurrentView();
    if (view < 0 || view > 4)
        return;

    auto allLists = lists();
    for (size_t k = 0; k < allLists.size(); ++k)
        allLists[k]->setVisible ((int) k == view);
}

void VexmoreEditor::refreshSkin()
{
    // Only a new skin makes the resized knob pictures of every window stale,
    // and may bring a new panel picture.
    imageCache->clear();
    panelSkin.clear();
    applySkin();
}

void VexmoreEditor::applySkin()
{
    const auto tableColour = layout->getColour ("ColourTableBG");
    getKitLookAndFeel().setColour (juce::ListBox::backgroundColourId, tableColour);
    for (auto* list : lists())
        list->setBackgroundColour (tableColour);

    lfoControls->setLightKnobs();

    const auto light = layout->getSwitch ("LightKnobs");
    for (auto* attachment : { macroAttachments[0].get(), macroAttachments[1].get(), macroAttachments[2].get(),
                              macroAttachments[3].get(), filterResAttachment.get(), filterDriveAttachment.get(),
                              reverbSendAttachment.get(), delaySendAttachment.get(),
                              safetyLimitHoldAttachment.get(), safetyLimitReleaseAttachment.get() })
        attachment->getSmallKnob()->setLight (light);
    for (auto* attachment : { filterCutoffAttachment.get(), gainAttachment.get() })
        attachment->getBigKnob()->setLight (light);
    delaySettings->setLightKnobs (light);
    reverbSettings->setLightKnobs (light);
    plateSettings->setLightKnobs (light);
    sampleEditor.setLightKnobs (light);
    sampleEditorExtras.setLightKnobs (light);

    presetsWidget->setColours (layout->getColour ("ColourWhite"), layout->getColour ("ColourBlack"),
                               layout->getColour ("ColourLFOBackground"));

    std::function<void (juce::Component&)> relayout = [&relayout] (juce::Component& component)
    {
        component.resized();
        component.repaint();
        for (auto* child : component.getChildren())
            relayout (*child);
    };
    relayout (*this);

    controller.sendChangeMessage();
}

#pragma once

#include "qlw/laf/LeftPopupsLaF.h"
#include "qlw/layout/LayoutHelper.h"
#include "qlw/lfo/LegacyLFO.h"
#include "qlw/uikit/ControlParameterAttachment.h"
#include "qlw/utility/SharedTimer.h"
#include "ui/modulation/AddButton.h"
#include "ui/modulation/LFOSelect.h"
#include "ui/modulation/LFOvisualisation.h"
#include "ui/modulation/ModMatrixEdit.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class VexmoreAudioProcessor;

namespace vxm
{
class Controller;

/** The LFO page of the editor window (600 x 240 at UI scale 1): six tabs, the
    eight controls of the LFO whose tab is on, bound to its plug-in parameters,
    the range marks and labels drawn around them, the animated shape icons (a
    click on one picks that shape), the level bars of all five LFOs, and on the
    "Mod. Matrix" tab the modulation matrix with its "Add" button.

    Message thread only. The level bars read the Player's published LFO
    outputs, never the LFOs themselves, which belong to the audio thread. */
class LFOControls : public juce::Component,
                    public qlw::SharedTimer,
                    public juce::ChangeListener
{
public:
    LFOControls (juce::AudioProcessorValueTreeState& state, Controller* controller);
    ~LFOControls() override;

    using Attachment = std::unique_ptr<qlw::UIKit::ControlParameterAttachment>;

    /** Makes the eight controls of one LFO ("lfo1" ... "lfo5") as hidden children. */
    void createLfoAttachment (const juce::String& prefix, Attachment& speed, Attachment& amount, Attachment& sync,
                              Attachment& shape, Attachment& reset, Attachment& slew, Attachment& unipolar,
                              Attachment& offset);

    /** 0 the modulation matrix, 1 ... 5 that LFO. */
    void showPage (int page);
    int getCurrentPage() const noexcept { return currentPage; }

    /** Reads the skin switch "LightKnobs" itself. */
    void setLightKnobs();
    /** Value popups of the knobs with offsets 208 x and 370 x the UI scale. */
    void updateSliderPopups();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** One waveform icon of the shape selector, fading in and out at its ends;
        `shape` 1 ... 4 the table shapes, 5 random; highlighted when it equals
        `selectedShape`. */
    void drawShapeIcon (juce::Graphics&, int x, int y, int size, int shape, double s, int phase, int selectedShape);
    /** The division marks around the speed knob while it counts in note values;
        (x, y) in skin units, m the marker size. No name is drawn on or against
        the Amount knob's round, the speed knob's round or the neighbours' boxes
        (all in the graphics' coordinates). */
    void drawSyncDecoration (juce::Graphics&, float x, float y, double m, double s, juce::Rectangle<float> amountKnob,
                             juce::Rectangle<float> speedKnob, std::initializer_list<juce::Rectangle<float>> neighbours);

    /** The marker length in skin units at a UI scale: shorter scales get a little
        more, so the marks still reach past the smaller knob picture. */
    static double markerSize (float markersSizeValue, double s) noexcept { return markersSizeValue + 8.0 * (1.0 - s); }

    // What the window and the tests look at.
    LFOSelect& getTab (int index) { return *tabs[index]; }
    AddButton& getAddButton() noexcept { return addButton; }
    ModMatrixEdit& getModulationMatrix() noexcept { return *modulationMatrix; }
    LFOvisualisation& getVerticalDisplay (int lfo) { return *verticalDisplays[(size_t) lfo - 1]; }
    LFOvisualisation& getHorizontalDisplay (int lfo) { return *lfos[(size_t) lfo - 1].display; }
    qlw::UIKit::ControlParameterAttachment& getSpeed (int lfo) { return *lfos[(size_t) lfo - 1].speed; }
    qlw::UIKit::ControlParameterAttachment& getAmount (int lfo) { return *lfos[(size_t) lfo - 1].amount; }
    qlw::UIKit::ControlParameterAttachment& getSync (int lfo) { return *lfos[(size_t) lfo - 1].sync; }
    qlw::UIKit::ControlParameterAttachment& getShape (int lfo) { return *lfos[(size_t) lfo - 1].shape; }
    qlw::UIKit::ControlParameterAttachment& getReset (int lfo) { return *lfos[(size_t) lfo - 1].reset; }
    qlw::UIKit::ControlParameterAttachment& getSlew (int lfo) { return *lfos[(size_t) lfo - 1].slew; }
    qlw::UIKit::ControlParameterAttachment& getUnipolar (int lfo) { return *lfos[(size_t) lfo - 1].unipolar; }
    qlw::UIKit::ControlParameterAttachment& getOffset (int lfo) { return *lfos[(size_t) lfo - 1].offset; }

    /** The square of shape icon k (0 ... 4) in page pixels. */
    juce::Rectangle<int> getShapeIconArea (int k) const;

    static constexpr int numLfos = 5;

private:
    struct LfoControlSet
    {
        std::unique_ptr<LFOvisualisation> display;
        Attachment speed, amount, sync, shape, reset, slew, unipolar, offset;

        std::array<Attachment*, 8> all() { return { &speed, &amount, &sync, &shape, &reset, &slew, &unipolar, &offset }; }
        std::array<Attachment*, 4> knobs() { return { &speed, &amount, &slew, &offset }; }
    };

    /** What the page's own drawing shows besides the icons: the page, and on an
        LFO page its sync state (decoration or Hz labels) and shape (name and highlight). */
    struct DrawnState
    {
        int page = -1;
        bool synced = false;
        int shape = -1;

        bool operator!= (const DrawnState& other) const noexcept
        {
            return page != other.page || synced != other.synced || shape != other.shape;
        }
    };

    DrawnState getDrawnState();
    /** The page pixels the moving shape icons cover. */
    juce::Rectangle<int> getAnimatedArea() const;
    std::function<float()> lfoOutputSource (int lfo) const;
    /** Whether the instrument plays (voices sound, or the host's transport
        runs): only then do the LFOs shape what is heard, and the page's icons
        and bars move. */
    std::function<bool()> heardSource() const;
    float getScale() const;
    juce::Point<int> skinPoint (const juce::String& key, bool second) const;

    qlw::LeftPopupsLaF popupLookAndFeel;
    juce::AudioProcessorValueTreeState& state;
    Controller* controller;
    juce::OwnedArray<LFOSelect> tabs;
    AddButton addButton;
    std::unique_ptr<ModMatrixEdit> modulationMatrix;
    std::array<std::unique_ptr<LFOvisualisation>, numLfos> verticalDisplays;
    std::array<LfoControlSet, numLfos> lfos;
    int currentPage = 0;
    int iconPhase = 0; // 0 ... 32767, one table cycle
    DrawnState lastDrawn;
    juce::Random random;
    std::function<bool()> heard = heardSource();
    juce::SharedResourcePointer<qlw::Legacy::LFO::LookUpTables> tables;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOControls)
};

} // namespace vxm

#pragma once

#include "model/SelectionModel.h"
#include "qlw/uikit/SmallKnob.h"
#include "qlw/uikit/VerticalSwitch.h"
#include "ui/editors/EditorBase.h"
#include "ui/editors/PreviewStep.h"
#include "ui/shell/FollowRuleDropdown.h"
#include "ui/shell/XButton.h"

#include <vector>

namespace vxm
{
class Controller;
class EnvelopeListState;

/** What the amplitude, filter and pitch editors share, driven by a description
    of their list: the five envelope knobs, the fixed/free switch, the follow
    rule, the preview box and the close cross, the three selection states and
    the envelope picture. Each editor adds only its own controls, their labels
    and their places. Every knob holds back the snapshot undo while it is
    dragged, so undo never lands on a half-turned knob. Message thread only. */
class StepEditor : public EditorBase,
                   public juce::ChangeListener
{
public:
    /** The envelope of the single selected row, or the list's neutral one. */
    struct Envelope
    {
        bool fixedLength = true;
        double attack = 0.0, hold = 0.0, decay = 0.0, sustain = 1.0, release = 0.0;
    };

    /** Where one editor's list differs from another's. */
    struct Description
    {
        SelectionModel::ListType list;
        const char* heading;
        /** "No <rowNoun> row selected". */
        const char* rowNoun;
        EnvelopeListState& (*listState) (Controller&);
        Envelope (*selectedEnvelope) (const Controller&);
        void (Controller::*setAttack) (double);
        void (Controller::*setHold) (double);
        void (Controller::*setDecay) (double);
        void (Controller::*setSustain) (double);
        void (Controller::*setRelease) (double);
        void (Controller::*setFixedLength) (bool);
        int (Controller::*getPreviewStep)() const;
        void (Controller::*setPreviewStep) (int);
        /** Top of the close cross, unscaled. */
        int closeButtonTop;
        bool stretchPanelToHalf;
        /** Knob popups as windows of their own rather than inside the editor's window. */
        bool popupsOnDesktop;
        /** With several rows selected the follow rule acts on all of them;
            otherwise it hides. */
        bool followRuleActsOnSelection;
    };

    StepEditor (Controller* controller, const Description& description);
    ~StepEditor() override;

    void setupSliderPopups() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** A fraction shown as a percentage with one decimal. */
    static juce::String percentToText (double fraction);

    qlw::UIKit::SmallKnob& getAttack() noexcept { return attack; }
    qlw::UIKit::SmallKnob& getHold() noexcept { return hold; }
    qlw::UIKit::SmallKnob& getDecay() noexcept { return decay; }
    qlw::UIKit::SmallKnob& getSustain() noexcept { return sustain; }
    qlw::UIKit::SmallKnob& getRelease() noexcept { return release; }
    qlw::UIKit::VerticalSwitch& getTypeSwitch() noexcept { return typeSwitch; }
    FollowRuleDropdown& getFollowRuleDropdown() noexcept { return *followRule; }
    PreviewStep& getPreviewStep() noexcept { return previewStep; }
    XButton& getCloseButton() noexcept { return closeButton; }

protected:
    /** What the selection shows, as the editor's own controls follow it. */
    enum class Shown
    {
        none,
        oneRow,
        severalRows
    };

    /** Sets the editor's own controls from the selection; row is the shown
        row when one is shown alone. */
    virtual void showOwnControls (Shown shown, int row) = 0;
    /** Draws the labels of the controls, in white at the label size already set. */
    virtual void paintLabels (juce::Graphics& g, double scale) = 0;
    /** Places the envelope knobs, the type switch and the editor's own controls. */
    virtual void layOutControls (double scale) = 0;

    /** Adds a control that shows and hides with the selection. */
    void addControl (juce::Component& control);
    /** Adds a knob: shown with the selection, with a value popup, holding back
        the snapshot undo while dragged. */
    void addKnob (qlw::UIKit::SmallKnob& knob);
    /** Adds the follow rule, the close cross and the preview box, then starts
        following the selection; the editor calls it after its own controls. */
    void addSharedControls();

    static void place (juce::Component& c, double x, double y, double w, double h);
    bool rowIsFixedLength() const;

    Controller* controller;
    int row = -1;
    qlw::UIKit::SmallKnob attack { false }, hold { false }, decay { false }, sustain { false }, release { false };
    EnvelopeKnobs envelope { attack, hold, decay, sustain, release };
    qlw::UIKit::VerticalSwitch typeSwitch;
    std::unique_ptr<FollowRuleDropdown> followRule;

private:
    void setControlsVisible (bool shouldBeVisible);

    const Description description;
    XButton closeButton;
    PreviewStep previewStep;
    std::vector<juce::Component*> controls;
    std::vector<qlw::UIKit::SmallKnob*> knobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepEditor)
};
} // namespace vxm

#pragma once

#include "qlw/layout/LayoutHelper.h"
#include "qlw/uikit/ScrubbableInput.h"
#include "ui/modulation/DestinationChoice.h"
#include "ui/modulation/ModStepChoice.h"

class VexmoreAudioProcessor;

namespace vxm
{
class Controller;
class ListStateBase;

/** One route of the modulation matrix: its source as a label that opens the
    source menu, its destination, the step of a per-step destination, the
    depth, and for pitch and start-offset destinations a range. It keeps no
    model values: everything is read from the modulation state when bound or
    painted, and every edit goes through the state's setters. */
class ModMatrixRow : public juce::Component
{
public:
    explicit ModMatrixRow (Controller* controller);
    ~ModMatrixRow() override;

    /** Binds the row to the index-th route and rebuilds its controls. */
    void setRowIndex (int index);
    int getRowIndex() const noexcept { return boundIndex; }
    void setColours (juce::Colour normal, juce::Colour highlighted, juce::Colour disabled);

    void showSourceChoiceMenu (int currentSource);
    void showDestinationChoiceMenu (int currentDestination);
    void showStepChoiceMenu (int currentIndex, ListStateBase* list);

    static juce::PopupMenu buildSourceMenu (int currentSource);
    static juce::PopupMenu buildStepMenu (int currentIndex, const ListStateBase& list);
    /** The menus' results, 0 for a dismissed menu; each changes the bound route. */
    void applySourceChoice (int result);
    void applyDestinationChoice (int result);
    void applyStepChoice (int result, const ListStateBase& list);

    /** The label painted for the bound route's source; empty for an unknown type. */
    juce::String getSourceText() const;

    /** Texts shared with the tests. */
    static juce::String depthToText (float depth);
    static juce::String wholePercentText (float fraction);

    DestinationChoice& getDestinationChoice() noexcept { return destinationChoice; }
    ModStepChoice& getStepChoice() noexcept { return stepChoice; }
    qlw::ScrubbableInput& getPitchMinInput() noexcept { return pitchMinInput; }
    qlw::ScrubbableInput& getPitchMaxInput() noexcept { return pitchMaxInput; }
    qlw::ScrubbableInput& getDepthInput() noexcept { return depthInput; }
    qlw::ScrubbableInput& getStartMinInput() noexcept { return startMinInput; }
    qlw::ScrubbableInput& getStartMaxInput() noexcept { return startMaxInput; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;

private:
    void configureInput (qlw::ScrubbableInput& input, float minimum, float maximum, float defaultValue,
                         float dragSensitivity);
    bool opensSourceMenuAt (int x) const;
    bool isGestureUnderWay() const;
    bool writesToBoundRoute() const;

    DestinationChoice destinationChoice;
    qlw::ScrubbableInput pitchMinInput { false, 0, false };
    qlw::ScrubbableInput pitchMaxInput { false, 0, false };
    qlw::ScrubbableInput depthInput { false, 0, false };
    ModStepChoice stepChoice;
    qlw::ScrubbableInput startMinInput { false, 0, false };
    qlw::ScrubbableInput startMaxInput { false, 0, false };
    Controller* controller;
    int boundIndex = -1;
    juce::ValueTree gestureRoute; // the route the current drag began on
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModMatrixRow)
};

} // namespace vxm

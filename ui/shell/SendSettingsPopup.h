#pragma once

#include "qlw/laf/LeftPopupsLaF.h"
#include "qlw/layout/LayoutHelper.h"
#include "qlw/uikit/ControlParameterAttachment.h"
#include "ui/shell/XButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

class VexmoreAudioProcessor;

namespace vxm
{
class Controller;

/** What the three send-effect settings popups share: a framed panel with a
    title, a close cross that asks the Controller to close the settings, and a
    handful of knobs and icon buttons bound to the effect's parameters. The
    knobs open their value bubbles on the left, since the popups sit in the
    middle of the window. Message thread. */
class SendSettingsPopup : public juce::Component
{
public:
    /** One control: parameter, type code, label; bounds and label box in design units. */
    struct ControlSpec
    {
        const char* parameterID;
        int type;
        const char* label;
        int x, y, side;
        int labelX, labelY, labelWidth;
    };

    ~SendSettingsPopup() override;

    /** Light or dark artwork for every knob of the popup; buttons keep theirs. */
    void setLightKnobs (bool light);

    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::String& getTitle() const noexcept { return title; }
    int getNumControls() const noexcept { return (int) controls.size(); }
    qlw::UIKit::ControlParameterAttachment& getControl (int index) { return *controls[(size_t) index]; }
    const ControlSpec& getControlSpec (int index) const { return specs[(size_t) index]; }
    XButton& getCloseButton() noexcept { return closeButton; }

protected:
    SendSettingsPopup (juce::AudioProcessorValueTreeState&, Controller*, juce::String title,
                       std::vector<ControlSpec> specs);

    float getScale() const;

    /** The font of the title and labels, before its height is set. */
    virtual juce::Font getTextFont (juce::Graphics&) const = 0;
    /** Places the controls; the default takes each control's design bounds times the scale. */
    virtual void placeControls();
    /** Draws the labels; the default puts each in its design box, 50 pixels high. */
    virtual void drawLabels (juce::Graphics&);

    qlw::LeftPopupsLaF lookAndFeel;
    juce::AudioProcessorValueTreeState* parameters;
    Controller* controller;
    XButton closeButton;
    std::vector<std::unique_ptr<qlw::UIKit::ControlParameterAttachment>> controls;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

private:
    juce::String title;
    std::vector<ControlSpec> specs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SendSettingsPopup)
};

} // namespace vxm

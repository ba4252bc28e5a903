#pragma once

#include "dsp/InsertTypes.h"
#include "qlw/layout/LayoutHelper.h"

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

class VexmoreAudioProcessor;

namespace vxm
{
class Controller;

/** The six insert-type buttons of the sample editor, one per insert effect a
    sample row can carry. A button is lit while the single selected sample row
    has its type; clicking an unlit one with the left button calls onClick.
    Message thread only. */
namespace InsertEffectButtons
{
class IEButtonBase : public juce::Component
{
public:
    IEButtonBase (Controller* controller, int insertType);
    ~IEButtonBase() override;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    /** Called on a left click of an unlit button; set by the owner. */
    std::function<void (const juce::MouseEvent&)> onClick;

    /** The insert type the button chooses. */
    int getInsertType() const noexcept;

    /** Whether the button was lit at its last paint; clicks are judged by it. */
    bool isActive() const noexcept { return active; }

    /** Width of `label` at the buttons' text height for the current UI scale, in whole pixels. */
    int getLabelWidthOf (const juce::String& label) const;
    /** Width of this button's own label, as getLabelWidthOf measures it. */
    int getLabelWidth() const;

    /** The label and skin colours of the button of one insert type. */
    struct Look
    {
        int insertType;
        const char* label;
        /** Stem of the skin's colours: <stem>, <stem>_hover and <stem>_active. */
        const char* colours;
        /** The last button of the strip closes it with a line on its right. */
        bool rightEdge;
    };

protected:
    Controller* controller;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

private:
    const Look& look;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IEButtonBase)
};

/** The button of one insert type. */
template <int type>
class Button : public IEButtonBase
{
public:
    static constexpr int insertType = type;
    explicit Button (Controller* controller) : IEButtonBase (controller, type) {}
};

using None = Button<InsertType::none>;
using Filter = Button<InsertType::filter>;
using Phaser = Button<InsertType::phaser>;
using Reverb = Button<InsertType::reverb>;
using Delay = Button<InsertType::delay>;
using BitCrush = Button<InsertType::crush>;
} // namespace InsertEffectButtons
} // namespace vxm

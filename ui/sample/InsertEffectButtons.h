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
    explicit IEButtonBase (Controller* controller);
    ~IEButtonBase() override;

    void mouseUp (const juce::MouseEvent& event) override;

    /** Called on a left click of an unlit button; set by the owner. */
    std::function<void (const juce::MouseEvent&)> onClick;

    /** Whether the button was lit at its last paint; clicks are judged by it. */
    bool isActive() const noexcept { return active; }

    /** Width of `label` at the buttons' text height for the current UI scale, in whole pixels. */
    int getLabelWidthOf (const juce::String& label) const;

protected:
    void drawButton (juce::Graphics& g, juce::Colour background, juce::Colour hover, juce::Colour activeColour,
                     int insertType, const juce::String& label, bool rightEdge);

    Controller* controller;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

private:
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IEButtonBase)
};

class None : public IEButtonBase
{
public:
    using IEButtonBase::IEButtonBase;
    static constexpr int insertType = InsertType::none;
    void paint (juce::Graphics& g) override;
    int getLabelWidth() const { return getLabelWidthOf ("None"); }
};

class Filter : public IEButtonBase
{
public:
    using IEButtonBase::IEButtonBase;
    static constexpr int insertType = InsertType::filter;
    void paint (juce::Graphics& g) override;
    int getLabelWidth() const { return getLabelWidthOf ("Filter"); }
};

class Phaser : public IEButtonBase
{
public:
    using IEButtonBase::IEButtonBase;
    static constexpr int insertType = InsertType::phaser;
    void paint (juce::Graphics& g) override;
    int getLabelWidth() const { return getLabelWidthOf ("Phaser"); }
};

class Reverb : public IEButtonBase
{
public:
    using IEButtonBase::IEButtonBase;
    static constexpr int insertType = InsertType::reverb;
    void paint (juce::Graphics& g) override;
    int getLabelWidth() const { return getLabelWidthOf ("Reverb"); }
};

class Delay : public IEButtonBase
{
public:
    using IEButtonBase::IEButtonBase;
    static constexpr int insertType = InsertType::delay;
    void paint (juce::Graphics& g) override;
    int getLabelWidth() const { return getLabelWidthOf ("Delay"); }
};

class BitCrush : public IEButtonBase
{
public:
    using IEButtonBase::IEButtonBase;
    static constexpr int insertType = InsertType::crush;
    void paint (juce::Graphics& g) override;
    int getLabelWidth() const { return getLabelWidthOf ("Crush"); }
};
} // namespace InsertEffectButtons
} // namespace vxm

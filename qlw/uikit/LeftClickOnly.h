#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qlw::UIKit
{

/** Any kit control that answers the left mouse button only: a right press, drag
    or release changes nothing and calls nothing. Double-clicks, the wheel and
    hovering pass through unchanged. */
template <typename ControlType>
class LeftClickOnly : public ControlType
{
public:
    using ControlType::ControlType;

    void mouseDown (const juce::MouseEvent& event) override
    {
        if (event.mods.isLeftButtonDown())
            ControlType::mouseDown (event);
    }

    void mouseDrag (const juce::MouseEvent& event) override
    {
        if (event.mods.isLeftButtonDown())
            ControlType::mouseDrag (event);
    }

    void mouseUp (const juce::MouseEvent& event) override
    {
        if (event.mods.isLeftButtonDown())
            ControlType::mouseUp (event);
    }
};

} // namespace qlw::UIKit

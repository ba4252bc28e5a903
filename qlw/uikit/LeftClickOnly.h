#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qlw
{
/** A component whose presses, drags and releases count only with the left
    mouse button: a right or middle click neither presses nor clicks it. */
template <typename ComponentType>
class LeftClickOnly : public ComponentType
{
public:
    using ComponentType::ComponentType;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.mods.isLeftButtonDown())
            ComponentType::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (e.mods.isLeftButtonDown())
            ComponentType::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (e.mods.isLeftButtonDown())
            ComponentType::mouseUp (e);
    }
};
} // namespace qlw

namespace qlw::UIKit
{
using qlw::LeftClickOnly;
} // namespace qlw::UIKit

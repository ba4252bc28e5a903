#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vxm
{
/** The step tables' table: tells its owner after every scroll, so the list
    indicator beside it can follow. */
class VXMTableListBox : public juce::TableListBox
{
public:
    VXMTableListBox() : juce::TableListBox ({}, nullptr) {}

    std::function<void()> onScroll;

private:
    void listWasScrolled() override
    {
        juce::TableListBox::listWasScrolled();
        if (onScroll)
            onScroll();
    }
};

} // namespace vxm

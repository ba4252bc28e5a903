#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qlw
{
/** A three-bar button that opens a menu of its owner's items ending in
    "About...". */
class Options : public juce::Component
{
public:
    struct Owner
    {
        virtual ~Owner() = default;
        virtual void showAbout() = 0;
        virtual void addMenuItems (juce::PopupMenu& menu) = 0;
        virtual void addMoreMenuItems (juce::PopupMenu& menu) = 0;
    };

    Options (Owner* owner, float cornerSize, juce::Colour activeColour, juce::Colour overColour,
             juce::Colour normalColour);

    /** The owner's items, then its further items, then "About...". */
    juce::PopupMenu getMenu();

    bool isMenuOpen() const noexcept { return menuOpen; }

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    Owner* owner;
    bool menuOpen = false;
    float cornerSize;
    juce::Colour activeColour;
    juce::Colour overColour;
    juce::Colour normalColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Options)
};
} // namespace qlw

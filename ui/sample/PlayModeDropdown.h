#pragma once

#include "qlw/layout/LayoutHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class VexmoreAudioProcessor;

namespace vxm
{
class Controller;

/** Shows a sample row's play mode (an icon for the direction and a short name)
    and opens the menu of the twelve modes: six directions, each played
    normally or time-stretched. Bound to one row of the sample list, or with
    row -1 to the selected sample rows, where differing modes show "Mult.".
    The owner hands it the bound row's mode; a choice goes to the Controller.
    Message thread only. */
class PlayModeDropdown : public juce::Component,
                         public juce::SettableTooltipClient
{
public:
    static constexpr int numModes = 12;
    /** Menu item id of mode m: firstModeId + m. */
    static constexpr int firstModeId = 1000;

    explicit PlayModeDropdown (Controller* controller);
    ~PlayModeDropdown() override;

    /** Binds to the sample row at that position, -1 for the selection. No repaint. */
    void setRowId (int row) noexcept { boundRow = row; }
    int getRowId() const noexcept { return boundRow; }

    /** The bound row's mode, as the owner read it; sets the tooltip and repaints. */
    void setPlayMode (int mode);
    int getPlayMode() const noexcept { return playMode; }

    /** The menu as mouseUp shows it: "Normal" and "Stretch" submenus, the stored mode ticked. */
    juce::PopupMenu buildPlayModeMenu() const;
    /** What a menu result does; 0 (dismissed) changes nothing. */
    void applyPlayModeChoice (int itemId);

    /** The mode drawn (the selection's first when bound to -1), or -1 when
        "Mult." is drawn instead. */
    int getShownMode() const;
    bool areIconsTinted() const noexcept { return iconsTinted; }

    static juce::String getMenuText (int mode);
    /** The mode's name as the cell draws it where it has the room. */
    static juce::String getPaintedText (int mode);

    /** A name as drawn: its text, and how far its letters are narrowed. */
    struct FittedName
    {
        juce::String text;
        float horizontalScale = 1.0f;
    };
    /** The longest of the mode's names that fits `width` in `font`, narrowed
        by no more than minimumNarrowing; its shortest where none fits. A name
        is shortened to one of its own, never cut, so that "PingPong L." does
        not read as "PingPong". */
    static FittedName fitName (int mode, const juce::Font& font, float width);
    static constexpr float minimumNarrowing = 0.85f;

    /** The shown mode's name as drawn, the font it is drawn in (before any
        narrowing) and the part of the cell it is centred in, right of the icon. */
    FittedName getShownName() const;
    juce::Font getNameFont() const;
    juce::Rectangle<float> getNameArea() const;
    static juce::String getTooltipText (int mode);
    /** 0 forward, 1 reverse, 2 loop, 3 ping-pong; -1 for a mode outside 0 to 11. */
    static int getIconIndex (int mode);

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    static std::unique_ptr<juce::Drawable> makeIcon (int iconIndex);
    juce::Rectangle<float> getIconArea (int iconIndex) const;

    std::array<std::unique_ptr<juce::Drawable>, 4> icons;
    bool iconsTinted = false;
    Controller* controller;
    int playMode = 0;
    int boundRow = -1;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayModeDropdown)
};

} // namespace vxm

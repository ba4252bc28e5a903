#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vxm
{
class Controller;

/** The plug-in window the Controller's processor shows at the moment, or null
    when it has none open. Popup menus of the editor's widgets are parented to
    it so that they stay inside the host's plug-in window. */
juce::Component* getEditorWindow (const Controller& controller);

/** Options for a menu that belongs to `owner`: it points at it, is dropped when
    the owner goes, and opens inside the editor window. */
juce::PopupMenu::Options menuOptionsFor (juce::Component& owner, const Controller& controller);

} // namespace vxm

#include "ui/shell/EditorWindow.h"

#include "model/Controller.h"
#include "qlw/utility/QlwShared.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vxm
{
juce::Component* getEditorWindow (const Controller& controller)
{
    // The host side of the Controller is the processor in the plug-in, a stand-in in tests.
    if (auto* processor = dynamic_cast<juce::AudioProcessor*> (controller.getProcessor()))
        return processor->getActiveEditor();

    return nullptr;
}

juce::PopupMenu::Options menuOptionsFor (juce::Component& owner, const Controller& controller)
{
    return qlw::Utils::popupOptionsForComponent (owner, getEditorWindow (controller));
}

} // namespace vxm

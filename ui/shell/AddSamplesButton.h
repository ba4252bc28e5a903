#pragma once

#include "model/Controller.h"
#include "qlw/layout/LayoutHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VexmoreAudioProcessor;

namespace vxm
{

/** "+ add samples": a release of any button opens a menu of sample sources:
    a file from disk, the factory silence, and one submenu per folder of the
    content's "Samples" folder listing its sample files, folders and files in
    name order whatever their case. The menu is read from disk every time it
    opens. Message thread only. */
class AddSamplesButton : public juce::Component
{
public:
    explicit AddSamplesButton (Controller* controller);
    ~AddSamplesButton() override;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** The sources as they are on disk now, each item adding its file. */
    juce::PopupMenu buildSourcesMenu();

    /** The "Samples" folder whose folders the menu lists. */
    static juce::File getSamplesFolder();

    /** The file chooser "From disk..." opens, in the last folder samples came from. */
    void chooseFromDisk();

private:
    Controller* controller;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddSamplesButton)
};

} // namespace vxm

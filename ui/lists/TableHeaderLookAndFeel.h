#pragma once

#include "qlw/laf/QLWLaF.h"
#include "qlw/layout/LayoutHelper.h"

class VexmoreAudioProcessor;

namespace vxm
{
class Controller;

/** A step table's header: tinted while its list holds the selection, titles in bold. */
class TableHeaderLookAndFeel : public qlw::QLWLaF
{
public:
    /** Column property flag (not one of the toolkit's) that centres a title. */
    static constexpr int centredTitle = 0x4000;

    TableHeaderLookAndFeel (Controller* controller, int listType);

    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName, int columnId,
                                int width, int height, bool isMouseOver, bool isMouseDown, int columnFlags) override;

private:
    Controller* controller;
    int listType;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;
};

} // namespace vxm

#pragma once

#include "qlw/layout/LayoutHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VexmoreAudioProcessor;

namespace vxm
{
class Controller;

/** The modulation matrix: one table row per route, each a ModMatrixRow. A
    double click on the empty background, or "Add modulation" from its right-click
    menu, appends a route; the rows follow every change of the modulation state. */
class ModMatrixEdit : public juce::Component,
                      private juce::ChangeListener
{
public:
    explicit ModMatrixEdit (Controller* controller);
    ~ModMatrixEdit() override;

    class ModMatrixModel : public juce::TableListBoxModel
    {
    public:
        explicit ModMatrixModel (ModMatrixEdit& owner);

        int getNumRows() override;
        void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
        void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
        juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected,
                                                  juce::Component* existingComponentToUpdate) override;
        int getColumnAutoSizeWidth (int columnId) override;
        void backgroundClicked (const juce::MouseEvent&) override;

        /** False when the row is already the hovered one. */
        bool setHoverRow (int row);
        int getHoverRow() const noexcept { return hoverRow; }

    private:
        ModMatrixEdit& owner;
        int hoverRow = -1;
        juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;
    };

    static constexpr const char* emptyHint = "Double click to add modulation";

    /** The background's right-click menu. */
    static juce::PopupMenu buildAddMenu();
    void applyAddChoice (int result);

    juce::TableListBox& getTable() noexcept { return table; }
    ModMatrixModel& getModel() noexcept { return model; }

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void showAddMenu();

    Controller* controller;
    juce::TableListBox table;
    ModMatrixModel model;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModMatrixEdit)
};

} // namespace vxm

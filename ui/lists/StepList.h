#pragma once

#include "model/SelectionModel.h"
#include "qlw/layout/LayoutHelper.h"
#include "ui/lists/ListBase.h"
#include "ui/lists/TableHeaderLookAndFeel.h"

#include <initializer_list>
#include <vector>

class VexmoreAudioProcessor;

namespace vxm
{
class Controller;
class ListStateBase;
class StepListModel;

/**
    What every step table does alike: rows select through the Controller, the
    row menu adds, removes and colours rows, rows are dragged to move (Shift to
    copy), and the table follows the list state's and the Controller's
    broadcasts. Each list gives its columns and cells, and a description of
    what its rows do through the Controller.
*/
class StepList : public ListBase,
                 public juce::DragAndDropContainer,
                 public juce::DragAndDropTarget,
                 public juce::ChangeListener
{
public:
    enum MenuIds
    {
        addRowId = 100,
        removeRowId = 101,
        firstColourId = 200, // 200 Default to 208 White
    };

    ~StepList() override;

    /** The row menu for row `row` (-1: the empty area below the rows); a menu
        without items is not shown. */
    virtual juce::PopupMenu buildRowMenu (int row) const;
    /** Acts on a row-menu choice; 0 (dismissed) changes nothing. */
    virtual void handleRowMenuResult (int result, int row);
    /** The "Colours" submenu of every row menu: ids firstColourId (Default) to firstColourId + 8 (White). */
    static juce::PopupMenu buildColourMenu();
    static constexpr int numRowColours = 9;
    /** The row under a position in the list's own coordinates, -1 for none. */
    int getRowAt (juce::Point<int> positionInList) const;

    SelectionModel::ListType getListType() const noexcept { return listType; }
    ListStateBase& getListState() noexcept { return listState; }
    Controller& getController() noexcept { return *controller; }
    StepListModel& getModel() noexcept { return model; }

    /** What one list's rows do through the Controller; nullptr where the list
        offers nothing (sample rows come from files, effect rows open no editor). */
    struct Description
    {
        void (Controller::*addRow) (int insertIndex);
        void (Controller::*removeRow) (int index);
        void (Controller::*editRow) (int index);
        int (Controller::*getPreviewStep)() const;
        void (Controller::*setPreviewStep) (int index);
        /** A selected row's number in black on its orange, else always white. */
        bool blackNumbersWhenSelected;
    };

    void addRow (int insertIndex);
    void removeRow (int index);
    void editRow (int index);
    bool hasPreviewStep() const noexcept { return description.getPreviewStep != nullptr; }
    int getPreviewStep() const;
    void setPreviewStep (int row);
    juce::Colour getStepNumberColour (int row) const;

    /** Makes or refreshes the component of one cell; `existing` is reused or deleted. */
    using CellMaker = juce::Component* (*) (StepListModel& model, int row, juce::Component* existing);

    /** One column of a step table: header id, title and width, whether the title
        is centred, the width the table fits it to at UI scale 1, and the maker of
        its cells (none for a column the model paints). */
    struct Column
    {
        int id;
        const char* title;
        int width;
        bool centred;
        int autoSizeWidth;
        CellMaker makeCell = nullptr;
    };
    /** The column of the table with this id, nullptr for none. */
    const Column* findColumn (int columnId) const;
    /** The fitted width of a column at the current UI scale, 0 for one the table doesn't hold. */
    int getColumnAutoSizeWidth (int columnId) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

protected:
    StepList (Controller* controller, ListStateBase& listState, SelectionModel::ListType listType,
              const Description& description, StepListModel& model);

    /** Adds a column with the frame's flags: visible only, no resizing, moving or sorting. */
    void addColumn (int id, const juce::String& title, int width, bool centred);
    /** Adds the columns in order and keeps their fitted widths. */
    void addColumns (std::initializer_list<Column> columnsToAdd);
    /** The last steps of building a list, once the columns are in. A list that
        shows nothing of the selection, view or colours may leave the
        Controller's main broadcaster out. */
    void finishConstruction (bool followController = true);
    /** The first step of taking a list down, in the derived list's destructor:
        the model is the derived list's member and dies before this frame, whose
        own teardown (look-and-feel changes) still makes the table count rows. */
    void detachModel();

    ListStateBase& listState;
    const SelectionModel::ListType listType;
    const Description description;
    StepListModel& model;
    std::vector<Column> columns;
    std::unique_ptr<TableHeaderLookAndFeel> headerLookAndFeel;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;
};

} // namespace vxm

#pragma once

#include "model/Controller.h"
#include "qlw/layout/LayoutHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

class VexmoreAudioProcessor;

namespace vxm
{

/** Shows and edits a follow rule: the rule of one step row, the rule shared
    by several selected rows, or the list-level rule of a whole list (where
    the list starts and whether a note-on sends it back there).

    Draws the rule's name and its argument (a target row, a row range, a set
    of rows, a repeat count) and opens a menu for the part the user clicks.
    Every edit goes to the model through the list state or the Controller;
    the control keeps only the rule it was last given, so it always paints
    what the document holds.

    The owner picks one of three configurations after construction:
      - a step table's cell: rowMode, bound to its row with setRowId;
      - the editor's list-level control: listMode, row -1;
      - a step editor: selectionMode while several rows are selected, row -1.

    Holding Ctrl while a choice arrives sends it to the selected rows, or to
    every row of the list when fewer than two are selected.

    Message thread only.
*/
class FollowRuleDropdown : public juce::Component,
                           public juce::SettableTooltipClient
{
public:
    FollowRuleDropdown (Controller* controller, ListStateBase* listState, int listType);
    ~FollowRuleDropdown() override;

    /** Acts on the rows selected in its list, through the Controller. */
    bool selectionMode = false;
    /** Bound to one table row, read and written through the list state. */
    bool rowMode = true;
    /** Shows and edits the list node's own rule. */
    bool listMode = false;

    /** Binds the control to a row position, -1 for none. Does not repaint. */
    void setRowId (int rowIndex);
    int getRowId() const noexcept { return rowIndex; }

    /** A step editor showing one row: bound to it, showing its rule. */
    void bindToRow (int rowIndex);
    /** A step editor showing several rows: acts on the selection. */
    void bindToSelection();

    /** The rule to show, as the owner read it from the list state. */
    void setFollowRule (int rule);
    int getFollowRule() const noexcept { return rule; }

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    void showFollowRuleMenu();
    void showStepChoiceMenu();
    void showRandomRangeMenus (int x);
    void showRandomChoiceMenu();
    void showRepeatMenu();

    //==============================================================================
    // The menus and what a choice does, apart from showing them, so each can be
    // read and chosen from directly. ctrlHeld is the Ctrl state when the choice arrives.
    juce::PopupMenu buildFollowRuleMenu() const;
    void applyFollowRuleChoice (int itemId, bool ctrlHeld);
    juce::PopupMenu buildStepChoiceMenu() const;
    void applyStepChoice (int itemId, bool ctrlHeld);
    /** The start menu, or the end menu listing only the rows after the start. */
    juce::PopupMenu buildRandomRangeMenu (bool startMenu) const;
    void applyRandomRangeChoice (bool startMenu, int itemId, bool ctrlHeld);
    juce::PopupMenu buildRandomChoiceMenu() const;
    void applyRandomChoice (int itemId, bool ctrlHeld);
    juce::PopupMenu buildRepeatMenu() const;
    void applyRepeatChoice (int itemId);

    /** What the control shows: the rule's name and up to two argument texts.
        mixedRules is set when selected rows differ in their rules ("Mult."). */
    struct Shown
    {
        juce::String label;
        juce::String first;
        juce::String second;
        int rule = 0;
        bool mixedRules = false;
    };
    Shown getShown() const;

    /** A 1-based row position, "-" for 0. */
    static juce::String positionText (int position);

    bool isHoverRule() const noexcept { return hoverRule; }
    bool isHoverFirst() const noexcept { return hoverFirst; }
    bool isHoverSecond() const noexcept { return hoverSecond; }

private:
    enum class Zone
    {
        rule,
        first,
        second
    };

    bool inSelectionMode() const noexcept { return selectionMode && ! rowMode && ! listMode; }
    SelectionModel::ListType getListType() const noexcept { return static_cast<SelectionModel::ListType> (listType); }
    float getScale() const;
    Zone getZone (float x) const;

    juce::String rowIdText (int rowId) const;
    /** Positions of the ids that name rows, ascending, joined with ", "; "<choose>" when none. */
    juce::String choiceText (const std::set<int>& rowIds) const;
    juce::String tooltipText (const std::set<int>& rowIds) const;
    std::set<int> getShownChoices() const;
    std::set<int> allRowIdsExcept (int index) const;
    /** The range the range menus edit: the bound row's, or the first selected row's. */
    std::pair<int, int> getEditedRange() const;

    void showMenu (juce::PopupMenu menu, std::function<void (int, bool)> apply);
    void clearHover();

    Controller* controller;
    ListStateBase* listState;
    int listType;
    int rowIndex = -1;
    int rule = 0;
    bool hoverRule = false;
    bool hoverFirst = false;
    bool hoverSecond = false;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FollowRuleDropdown)
};

} // namespace vxm

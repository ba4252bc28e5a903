#pragma once

#include "qlw/layout/LayoutHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VexmoreAudioProcessor;

namespace vxm
{
class Controller;
class StepList;

/** The table model all step lists share: rows read live through the Controller
    and the list state, nothing cached. Lists add their cells and column widths. */
class StepListModel : public juce::TableListBoxModel
{
public:
    explicit StepListModel (StepList& owner);

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent&) override;
    void backgroundClicked (const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;
    /** The width the list's column table gives at the current UI scale. */
    int getColumnAutoSizeWidth (int columnId) override;
    /** The cell the list's column table makes; none for a painted column. */
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;

    /** Stores the row under the pointer; true when it changed. */
    bool setHoverRow (int row);
    int getHoverRow() const noexcept { return hoverRow; }
    int getAnchorRow() const noexcept { return anchorRow; }
    void setAnchorRow (int row) noexcept { anchorRow = row; }

    /** How much a row's colour is brightened: alternate rows stand apart, the
        row under the pointer lights up. */
    virtual float getRowBrightening (int row) const;

    /** v -> 255 - (255 - v) / (1 + amount) per colour channel, alpha kept. */
    static juce::Colour brightenRow (juce::Colour colour, float amount);

    // The pieces a list's cell makers build their cells from.

    /** Hands every value cell its three text colours from the skin. */
    template <typename Cell>
    void colourCell (Cell& cell)
    {
        cell.setColours (layout->getColour ("ColourWhite"), layout->getColour ("ColourWhiteHover"),
                         layout->getColour ("ColourUILines"));
    }

    /** The column's cell: the existing one when it is of the class, else a new one. */
    template <typename Cell, typename... Args>
    static Cell* reuseOrMake (juce::Component* existing, Args&&... args)
    {
        if (auto* cell = dynamic_cast<Cell*> (existing))
            return cell;
        delete existing;
        return new Cell (std::forward<Args> (args)...);
    }

    /** A column's maker of value cells: the cell bound to its row and coloured
        from the skin; `args` follow the Controller into a new cell's constructor. */
    template <typename Cell, auto... args>
    static juce::Component* makeValueCell (StepListModel& model, int row, juce::Component* existing)
    {
        auto* cell = reuseOrMake<Cell> (existing, &model.getController(), args...);
        cell->setRowId (row);
        model.colourCell (*cell);
        return cell;
    }

    /** A column's maker of choice cells: the cell bound to its row and drawn anew for it. */
    template <typename Cell>
    static juce::Component* makeChoiceCell (StepListModel& model, int row, juce::Component* existing)
    {
        auto* cell = reuseOrMake<Cell> (existing, &model.getController());
        cell->setRowId (row);
        cell->repaint();
        return cell;
    }

    /** The follow-rule cell of every list, bound to its row and showing its rule. */
    juce::Component* followRuleCell (int row, juce::Component* existing);
    /** The follow-rule column's cell maker. */
    static juce::Component* makeFollowRuleCell (StepListModel& model, int row, juce::Component* existing)
    {
        return model.followRuleCell (row, existing);
    }

    StepList& getOwner() noexcept { return owner; }
    Controller& getController() noexcept;

protected:
    StepList& owner;
    int hoverRow = -1;
    int anchorRow = -1;
    juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>> layout;
};

} // namespace vxm

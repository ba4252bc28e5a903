#pragma once

#include <set>

namespace vxm
{

/** The rows the user has selected, as 0-based positions in one list.

    A selection always belongs to a single list: selecting a row of another
    list drops the old selection first. Queries about any other list answer
    as for an empty selection. Positions are not adjusted when rows move;
    the Controller's row operations do that. Message thread only.
*/
class SelectionModel
{
public:
    /** The list numbering of the selection and of every Controller operation
        that takes a list. Not the view number, nor the open-editor code. */
    enum ListType
    {
        samples = 0,
        amplitude = 1,
        filter = 2,
        pitch = 3,
        effects = 4
    };

    void clear();
    void select (int index, ListType type);
    void deselect (int index, ListType type);
    bool isSelected (int index, ListType type) const;
    bool hasMultiple (ListType type) const;
    /** The one selected index of that list, -1 when none or several are selected. */
    int getSingle (ListType type) const;
    const std::set<int>& getIndices() const;
    ListType getListType() const;

private:
    std::set<int> indices;
    ListType listType = samples;
};

} // namespace vxm

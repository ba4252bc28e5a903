/*
 * Holds one set of row positions together with the list they belong to; queries compare the list
 * first, so positions are never read against the wrong one.
 */
#include "model/SelectionModel.h"

namespace vxm
{

void SelectionModel::clear()
{
    // The list type stays: it still names the list of the last selection.
    indices.clear();
}

void SelectionModel::select (int index, ListType type)
{
    // With sample rows 2 and 5 selected, selecting pitch row 1 leaves only 1.
    if (type != listType)
        indices.clear();

    listType = type;
    indices.insert (index);
}

void SelectionModel::deselect (int index, ListType type)
{
    if (type == listType)
        indices.erase (index);
}

bool SelectionModel::isSelected (int index, ListType type) const
{
    return type == listType && indices.count (index) > 0;
}

bool SelectionModel::hasMultiple (ListType type) const
{
    return type == listType && indices.size() > 1;
}

int SelectionModel::getSingle (ListType type) const
{
    // The size check comes first because an empty set has no first element to read.
    return type == listType && indices.size() == 1 ? *indices.begin() : -1;
}

const std::set<int>& SelectionModel::getIndices() const
{
    return indices;
}

SelectionModel::ListType SelectionModel::getListType() const
{
    return listType;
}

} // namespace vxm

/*
 * Shows the modulation routes as a one-column table whose cells are live row components. The model
 * keeps no copy of the routes: it asks the modulation state for their number, and each row
 * component is given only its index. Adding goes through the controller, and the table refreshes
 * when the state sends its change message. Hover works separately: mouse moves set a row number in
 * the model, which the row background reads when painting.
 */
#include "ui/modulation/ModMatrixEdit.h"

#include "model/Controller.h"
#include "model/ModulationState.h"
#include "model/ContentFolder.h"
#include "qlw/graphics/Contrast.h"
#include "qlw/graphics/SkinPicture.h"
#include "qlw/utility/Fonts.h"
#include "ui/modulation/ModMatrixRow.h"
#include "ui/shell/EditorWindow.h"

namespace vxm
{
namespace
{
constexpr int routeColumn = 1;
constexpr int addModulationItem = 1;
} // namespace

// The controller must not be null and must outlive this component, as the destructor still uses
// it.
ModMatrixEdit::ModMatrixEdit (Controller* controllerToUse)
    : controller (controllerToUse), table ({}, nullptr), model (*this)
{
    addAndMakeVisible (table);
    table.setHeaderHeight (0);
    table.setModel (&model);
    // The rows cover the table, so their moves reach the hover highlight this way.
    table.addMouseListener (this, true);
    table.setColour (juce::ListBox::backgroundColourId, layout->getColour ("ColourMatrixBackground"));
    table.getHeader().addColumn ({}, routeColumn, 500, -1, -1, juce::TableHeaderComponent::visible);

    controller->getModulationState().addListenerAndNotify (this);
}

// The model is declared after the table and so is destroyed before it, which is why the table has
// to let go of the model here, while both still exist.
ModMatrixEdit::~ModMatrixEdit()
{
    controller->getModulationState().removeChangeListener (this);
    table.removeMouseListener (this);
    // The rows go with the table; the model must not be asked for them after this.
    table.setModel (nullptr);
}

void ModMatrixEdit::paint (juce::Graphics& g)
{
    g.setColour (layout->getColour ("ColourUILines"));
    g.drawRect (getLocalBounds(), 1);
}

// Drawn over the children because the table fills all but the one-pixel border and would hide a
// hint drawn in paint().
void ModMatrixEdit::paintOverChildren (juce::Graphics& g)
{
    if (model.getNumRows() != 0)
        return;

    // The skin's hint colour is meant for its panel picture; over the plain
    // panel the hint takes a colour that reads on the matrix.
    const auto hint = layout->getColour ("ColourAddMod");
    // The matrix colour may be translucent, so the contrast is judged against its blend with the
    // panel colour.
    const auto underHint = layout->getColour ("ColourBackground").overlaidWith (layout->getColour ("ColourMatrixBackground"));
    const auto panelPicture = getContentFolder().getChildFile ("Skins").getChildFile (controller->getSkinName())
                                  .getChildFile ("panel.png");
    // A refused picture leaves the plain panel too, as does one still being
    // decoded (the window paints again once it is); the decode is shared, so this is a lookup.
    const auto panelShows = qlw::SkinPicture::loadOrDecodeLater (panelPicture, nullptr, nullptr, {}).isValid();
    g.setColour (panelShows ? hint : qlw::readableTextColour (hint, underHint));
    g.setFont (qlw::Fonts::regular (14.0f, controller->getUIScale()));
    g.drawText (emptyHint, getLocalBounds(), juce::Justification::centred, true);
}

void ModMatrixEdit::resized()
{
    table.setBounds (getLocalBounds().reduced (1));
    // Truncated to whole pixels: 28 at scale 1, 35 at 1.25.
    table.setRowHeight ((int) (28.0f * controller->getUIScale()));
    table.autoSizeAllColumns();
}

void ModMatrixEdit::mouseMove (const juce::MouseEvent& e)
{
    // The event may come from a row or from this component, each with its own coordinates, so it
    // is converted to the table's first. Over no row the lookup gives -1, which clears the
    // highlight.
    const auto inTable = e.getEventRelativeTo (&table).getPosition();

    if (model.setHoverRow (table.getRowContainingPosition (inTable.x, inTable.y)))
        repaint();
}

void ModMatrixEdit::changeListenerCallback (juce::ChangeBroadcaster*)
{
    table.updateContent();
    // The empty-table hint comes and goes with the row count.
    repaint();
}

juce::PopupMenu ModMatrixEdit::buildAddMenu()
{
    juce::PopupMenu menu;
    menu.addItem (addModulationItem, "Add modulation");
    return menu;
}

void ModMatrixEdit::applyAddChoice (int result)
{
    // A menu dismissed without a choice reports 0, which matches no item and adds nothing.
    if (result == addModulationItem)
        controller->addModulationDestination();
}

void ModMatrixEdit::showAddMenu()
{
    buildAddMenu().showMenuAsync (menuOptionsFor (*this, *controller),
                                  [safeThis = juce::Component::SafePointer<ModMatrixEdit> (this)] (int result)
                                  {
                                      // The menu is asynchronous, so the editor may be gone by the
                                      // time it answers.
                                      if (safeThis != nullptr)
                                          safeThis->applyAddChoice (result);
                                  });
}

//==============================================================================
ModMatrixEdit::ModMatrixModel::ModMatrixModel (ModMatrixEdit& ownerToUse) : owner (ownerToUse) {}

int ModMatrixEdit::ModMatrixModel::getNumRows()
{
    return owner.controller->getModulationState().getNumDestinations();
}

void ModMatrixEdit::ModMatrixModel::paintRowBackground (juce::Graphics& g, int rowNumber, int, int, bool)
{
    const auto base = layout->getColour ("ColourLFOBackground").withAlpha (0.7f);
    const bool hovered = rowNumber == hoverRow;

    // Even rows are slightly lighter at rest, giving stripes; hovering adds 0.1 to either kind, so
    // the stripes stay distinct.
    if (rowNumber % 2 == 0)
        g.fillAll (base.brighter (hovered ? 0.15f : 0.05f));
    else
        g.fillAll (hovered ? base.brighter (0.1f) : base);
}

void ModMatrixEdit::ModMatrixModel::paintCell (juce::Graphics&, int, int, int, int, bool)
{
    // The row component covers the cell.
}

// The table hands back the component it used for this cell, or null, and owns whatever is
// returned. Scrolling can reuse a component for another route, so index and colours are set on
// every call, not just on creation.
juce::Component* ModMatrixEdit::ModMatrixModel::refreshComponentForCell (int rowNumber, int, bool,
                                                                          juce::Component* existingComponentToUpdate)
{
    auto* row = dynamic_cast<ModMatrixRow*> (existingComponentToUpdate);

    if (row == nullptr)
    {
        // The table has given up ownership here, so a component of another type must be deleted;
        // deleting null does nothing.
        delete existingComponentToUpdate;
        row = new ModMatrixRow (owner.controller);
    }

    row->setRowIndex (rowNumber);
    row->setColours (layout->getColour ("ColourWhite"), layout->getColour ("ColourWhiteHover"),
                     layout->getColour ("ColourUILines"));
    return row;
}

int ModMatrixEdit::ModMatrixModel::getColumnAutoSizeWidth (int)
{
    // Follows the whole editor's width, less 10 pixels at any UI scale: 600 gives 590.
    return owner.getWidth() - 10;
}

void ModMatrixEdit::ModMatrixModel::backgroundClicked (const juce::MouseEvent& e)
{
    // Tested before the menu, so the second click of a double click adds a route whichever button
    // was used.
    if (e.getNumberOfClicks() == 2)
        owner.controller->addModulationDestination();
    else if (e.mods.isPopupMenu())
        owner.showAddMenu();
}

// The result tells the caller whether a repaint is needed, so moving within one row costs none.
bool ModMatrixEdit::ModMatrixModel::setHoverRow (int row)
{
    if (row == hoverRow)
        return false;

    hoverRow = row;
    return true;
}

} // namespace vxm

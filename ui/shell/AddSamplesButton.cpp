#include "ui/shell/AddSamplesButton.h"

#include "engine/samplefiles/SampleFileTypes.h"
#include "model/ContentFolder.h"
#include "qlw/utility/FolderListing.h"
#include "qlw/utility/Fonts.h"
#include "qlw/utility/QlwShared.h"

#include <algorithm>

namespace vxm
{
namespace
{
/** An item that runs its own action. JUCE 7 triggers only items with a
    non-zero id, so each gets the next one; the id itself is never read. */
void addActionItem (juce::PopupMenu& menu, int& nextId, const juce::String& text, std::function<void()> action)
{
    juce::PopupMenu::Item item (text);
    item.itemID = ++nextId;
    item.action = std::move (action);
    menu.addItem (std::move (item));
}

/** The children of a folder of one kind, links followed (a pipe or a device
    is never offered as a sample), in the order a file chooser shows them: by
    name, whatever the case, "Kick 2" before "Kick 10". The directory itself
    keeps them in no order at all. Names that are not UTF-8 text are left out. */
juce::Array<juce::File> childrenByName (const juce::File& folder, qlw::FolderListing::Kind kind,
                                        const std::function<bool (const juce::String& name)>& wanted)
{
    juce::Array<juce::File> children;
    for (const auto& entry : qlw::FolderListing::read (folder))
        if (entry.kind == kind && wanted (entry.name))
            children.add (entry.fileIn (folder));

    std::sort (children.begin(), children.end(), [] (const juce::File& a, const juce::File& b)
    {
        const auto order = a.getFileName().compareNatural (b.getFileName());
        // Names that differ only in case keep one order from one opening to the next.
        return order != 0 ? order < 0 : a.getFileName() < b.getFileName();
    });

    return children;
}
} // namespace

AddSamplesButton::AddSamplesButton (Controller* c)
    : controller (c)
{
    setRepaintsOnMouseActivity (true);
}

AddSamplesButton::~AddSamplesButton() = default;

juce::File AddSamplesButton::getSamplesFolder()
{
    return getFactorySampleFolder();
}

void AddSamplesButton::paint (juce::Graphics& g)
{
    auto colour = layout->getColour (isMouseOver() ? "ColourAddSamplesOver" : "ColourAddSamples");

    if (isMouseButtonDown())
        colour = colour.brighter (0.2f);

    g.setColour (colour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    g.setColour (layout->getColour ("ColourWhite"));
    g.setFont (qlw::Fonts::regular (20.0f, controller->getUIScale()));
    g.drawText ("+ add samples", getLocalBounds(), juce::Justification::centred, true);
}

void AddSamplesButton::mouseUp (const juce::MouseEvent&)
{
    buildSourcesMenu().showMenuAsync (qlw::Utils::popupOptionsForComponent (*this, getParentComponent()));
}

juce::PopupMenu AddSamplesButton::buildSourcesMenu()
{
    juce::PopupMenu menu;
    int nextId = 0;
    const juce::Component::SafePointer<AddSamplesButton> safeThis (this);

    addActionItem (menu, nextId, "From disk...", [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->chooseFromDisk();
    });
    menu.addSeparator();

    // The Controller outlives the editor; the items need nothing of the button.
    auto* target = controller;
    addActionItem (menu, nextId, "Silence", [target, silence = getSilenceSample()]
    {
        target->addSamples ({ silence });
    });

    // A missing or unreadable folder lists nothing: the menu is as the disk is.
    for (const auto& folder : childrenByName (getSamplesFolder(), qlw::FolderListing::Kind::folder, [] (const juce::String&) { return true; }))
    {
        juce::PopupMenu samples;

        for (const auto& file : childrenByName (folder, qlw::FolderListing::Kind::regularFile, SampleFileTypes::isSampleFileName))
            addActionItem (samples, nextId, file.getFileNameWithoutExtension(),
                           [target, file] { target->addSamples ({ file }); });

        menu.addSubMenu (folder.getFileName(), samples);
    }

    return menu;
}

void AddSamplesButton::chooseFromDisk()
{
    chooser = std::make_unique<juce::FileChooser> ("Add samples", controller->getLastSampleFolder(),
                                                   SampleFileTypes::chooserPatterns(), true);

    const juce::Component::SafePointer<AddSamplesButton> safeThis (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safeThis] (const juce::FileChooser& finished)
                          {
                              if (safeThis == nullptr)
                                  return;

                              juce::Array<juce::File> files;

                              for (const auto& file : finished.getResults())
                              {
                                  files.add (file);
                                  safeThis->controller->setLastSampleFolder (file.getParentDirectory());
                              }

                              if (! files.isEmpty())
                                  safeThis->controller->addSamples (files);
                          });
}

} // namespace vxm

#pragma once

#include "qlw/uikit/ArrowButton.h"
#include "qlw/uikit/DiceButton.h"
#include "qlw/uikit/PresetButton.h"
#include "qlw/uikit/RandomPresetName.h"

#include "Images.h"
#include "qlw/utility/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace qlw
{

/** The presets bar: "category :: name" (with " *" while the document has unsaved
    changes) over a row of buttons: the list of every preset, open, save, and
    previous/next arrows that step through one flat list without wrapping; the
    dice gives the current sound a random name.

    A preset is a (category, index) pair: (-1, -1) the init preset, (c, j) factory
    preset j of category c, (-1, j) user preset j. The Processor keeps the name,
    category, dirty flag, user presets and the stored arrow position; the Catalogue
    (the editor) supplies the factory presets and the init text. Only the arrows
    store the position, so a reopened bar steps on from where they left it.
    Message thread. */
template <typename Processor, typename Catalogue>
class PresetsWidget : public juce::Component,
                      public juce::ChangeBroadcaster
{
public:
    using Entry = std::pair<int, int>;

    static constexpr int initId = 1;
    static constexpr int firstFactoryId = 1000;
    static constexpr int firstUserId = 1000000;

    PresetsWidget (Processor* processorToUse, Catalogue* catalogueToUse, std::function<void()> openAction,
                   std::function<void()> saveAction)
        : processor (processorToUse),
          catalogue (catalogueToUse),
          position (processorToUse->getCurrentUserPreset())
    {
        for (auto* button : { static_cast<juce::Component*> (&diceButton), static_cast<juce::Component*> (&listButton),
                              static_cast<juce::Component*> (&openButton), static_cast<juce::Component*> (&saveButton) })
            addAndMakeVisible (button);

        diceButton.onClick = [this] { giveRandomName(); };
        diceButton.setTooltip ("Random preset name");
        listButton.onClick = [this] { showPresetMenu(); };
        listButton.setTooltip ("Factory presets");
        openButton.onClick = std::move (openAction);
        openButton.setTooltip ("Open preset from disk");
        saveButton.onClick = std::move (saveAction);
        saveButton.setTooltip ("Save/Export preset");
        openButton.edgeMask = saveButton.edgeMask = PresetButton::topEdge | PresetButton::rightEdge | PresetButton::bottomEdge;

        addAndMakeVisible (previousButton);
        addAndMakeVisible (nextButton);
        previousButton.openLeft = nextButton.openLeft = true;
        previousButton.onClick = [this] { previous(); };
        previousButton.setTooltip ("Previous preset");
        nextButton.onClick = [this] { next(); };
        nextButton.setTooltip ("Next preset");
    }

    //==============================================================================
    /** Lists the init preset, the catalogue's factory presets and the processor's
        user presets. A position left beyond the list (presets removed since it
        was stored) is brought back to the last entry. */
    void rebuildPresetList()
    {
        presetCount = 0;
        categorySizes.clear();
        entries.clear();
        entryPositions.clear();

        addEntry ({ -1, -1 });

        const auto categories = catalogue->getFactoryCategories();
        for (int c = 0; c < categories.size(); ++c)
        {
            const auto n = catalogue->getFactoryPresetNames (c).size();
            categorySizes.push_back (n);
            for (int j = 0; j < n; ++j)
                addEntry ({ c, j });
            presetCount += n;
        }

        const auto users = processor->getNumUserPresets();
        for (int j = 0; j < users; ++j)
            addEntry ({ -1, j });
        presetCount += users;

        position = juce::jlimit (0, presetCount, position);
    }

    /** Makes a pair the current preset without loading it or storing the position. */
    void setCurrentPreset (int category, int index)
    {
        const Entry entry { category, index };
        auto found = entryPositions.find (entry);
        if (found == entryPositions.end())
            found = entryPositions.emplace (entry, 0).first;

        position = found->second;
        processor->setStateDirty (false);
        updatePresetNameAndCategory (entry);
        repaint();
        sendChangeMessage();
    }

    /** Loads the entry at the current position and stores the position. */
    void loadCurrentPreset()
    {
        if (! juce::isPositiveAndBelow (position, (int) entries.size()))
            return;

        // A preset that fails to load leaves the sound as it was, so the bar keeps its name.
        const auto entry = entries[(size_t) position];
        if (! load (entry))
        {
            reportLoadFailure();
            return;
        }

        processor->setCurrentUserPreset (position);
        processor->setStateDirty (false);
        updatePresetNameAndCategory (entry);
        repaint();
        sendChangeMessage();
    }

    void previous()
    {
        if (position > 0)
        {
            position = juce::jmin (position, presetCount) - 1;
            loadCurrentPreset();
        }
    }

    void next()
    {
        if (position < presetCount)
        {
            ++position;
            loadCurrentPreset();
        }
    }

    /** The dice: a made-up name in "User", marked unsaved; nothing is loaded. */
    void giveRandomName()
    {
        processor->setStateDirty (true);
        processor->setPresetName (randomPresetName());
        processor->setPresetCategory ("User");
        repaint();
    }

    /** Names the current state after a preset file that was opened or saved. */
    void setPresetFromFile (const juce::String& name)
    {
        processor->setPresetName (name);
        processor->setPresetCategory ("User");
        processor->setStateDirty (false);
        repaint();
    }

    // The pointer left these buttons while a chooser was open, so they never saw it go.
    void resetOpenButton() { clearHover (openButton); }
    void resetSaveButton() { clearHover (saveButton); }

    void setColours (juce::Colour text, juce::Colour outline, juce::Colour background)
    {
        textColour = text;
        outlineColour = outline;
        backgroundColour = background;

        for (auto* button : { &listButton, &openButton, &saveButton })
        {
            button->backgroundColour = background;
            button->outlineColour = outline;
            button->setIconColour (text);
            button->repaint();
        }

        for (auto* button : { &previousButton, &nextButton })
        {
            button->backgroundColour = background;
            button->outlineColour = outline;
            button->arrowColour = text;
            button->repaint();
        }

        repaint();
    }

    //==============================================================================
    /** How the list menu numbers its items. Category c's presets count up from
        1000 · (c + 1) while no category before it holds more than 1000; one
        that does takes as many blocks of 1000 as it needs and moves the later
        categories on. The user presets count up from 1000000, or from after
        the last category's block when the factory presets reach past it. So
        no two items share an id, whatever the counts. */
    struct MenuIds
    {
        std::vector<int> categoryFirstIds;
        std::vector<int> categorySizes;
        int userFirstId = firstUserId;
        int userCount = 0;

        int idOf (Entry entry) const
        {
            if (entry == Entry { -1, -1 })
                return initId;
            if (entry.first == -1)
                return userFirstId + entry.second;
            return categoryFirstIds[(size_t) entry.first] + entry.second;
        }

        /** The preset an id names, if it names one. */
        std::optional<Entry> entryOf (int id) const
        {
            if (id == initId)
                return Entry { -1, -1 };
            if (id >= userFirstId && id - userFirstId < userCount)
                return Entry { -1, id - userFirstId };

            const auto after = std::upper_bound (categoryFirstIds.begin(), categoryFirstIds.end(), id);
            if (after == categoryFirstIds.begin())
                return std::nullopt;

            const auto c = (int) (after - categoryFirstIds.begin()) - 1;
            if (const auto j = id - categoryFirstIds[(size_t) c]; j < categorySizes[(size_t) c])
                return Entry { c, j };
            return std::nullopt;
        }
    };

    /** The numbering of the catalogue and user presets as they are now. */
    MenuIds getMenuIds() const
    {
        MenuIds ids;
        auto next = firstFactoryId;
        const auto categories = catalogue->getFactoryCategories().size();

        for (int c = 0; c < categories; ++c)
        {
            const auto size = catalogue->getFactoryPresetNames (c).size();
            ids.categoryFirstIds.push_back (next);
            ids.categorySizes.push_back (size);
            next += firstFactoryId * juce::jmax (1, (size + firstFactoryId - 1) / firstFactoryId);
        }

        ids.userFirstId = juce::jmax (firstUserId, next);
        ids.userCount = processor->getNumUserPresets();
        return ids;
    }

    /** The list button's menu: "Default", a submenu per category, "User presets". */
    juce::PopupMenu createPresetMenu() const
    {
        const auto ids = getMenuIds();
        juce::PopupMenu menu;
        menu.addItem (initId, "Default");

        const auto categories = catalogue->getFactoryCategories();
        for (int c = 0; c < categories.size(); ++c)
        {
            juce::PopupMenu category;
            const auto names = catalogue->getFactoryPresetNames (c);
            for (int j = 0; j < names.size(); ++j)
                category.addItem (ids.idOf ({ c, j }), names[j]);
            menu.addSubMenu (categories[c], std::move (category));
        }

        if (ids.userCount > 0)
        {
            juce::PopupMenu user;
            for (int j = 0; j < ids.userCount; ++j)
                user.addItem (ids.idOf ({ -1, j }), processor->getUserPresetName (j));
            menu.addSubMenu ("User presets", std::move (user));
        }

        return menu;
    }

    /** Loads and shows what the list menu's item `id` names; 0 (dismissed) and
        ids that name nothing load nothing. */
    void handlePresetMenuResult (int id)
    {
        if (const auto entry = getMenuIds().entryOf (id))
            choose (*entry);

        clearHover (listButton);
    }

    //==============================================================================
    void paint (juce::Graphics& g) override
    {
        g.fillAll (backgroundColour);
        g.setColour (outlineColour);
        g.drawRect (getLocalBounds(), 1);

        const auto textArea = getLocalBounds().withTrimmedBottom (getHeight() / 2);
        g.setColour (textColour);
        g.setFont (qlw::Fonts::regular (0.7f * (float) textArea.getHeight()));
        g.drawText (getPresetText(), textArea, juce::Justification::centred, true);
    }

    void resized() override
    {
        auto bounds = getLocalBounds();
        const auto top = bounds.removeFromTop (bounds.getHeight() / 2);
        diceButton.setBounds (top.withWidth (20).reduced (5));

        for (auto* button : { &listButton, &openButton, &saveButton })
            button->setBounds (bounds.removeFromLeft (bounds.getHeight()));

        previousButton.setBounds (bounds.removeFromLeft (bounds.getWidth() / 2));
        nextButton.setBounds (bounds);
    }

    /** What the bar shows: "category :: name", with " *" while unsaved. */
    juce::String getPresetText() const
    {
        return processor->getPresetCategory() + " :: " + processor->getPresetName()
               + (processor->isStateDirty() ? " *" : "");
    }

    /** Told, with the processor's account of what was wrong, when a preset
        chosen in the bar did not load. */
    std::function<void (const juce::String& problem)> onLoadFailed;

    int getPosition() const noexcept { return position; }
    int getPresetCount() const noexcept { return presetCount; }
    const std::vector<Entry>& getEntries() const noexcept { return entries; }
    const std::vector<int>& getCategorySizes() const noexcept { return categorySizes; }

    DiceButton& getDiceButton() noexcept { return diceButton; }
    PresetButton& getListButton() noexcept { return listButton; }
    PresetButton& getOpenButton() noexcept { return openButton; }
    PresetButton& getSaveButton() noexcept { return saveButton; }
    ArrowButton& getPreviousButton() noexcept { return previousButton; }
    ArrowButton& getNextButton() noexcept { return nextButton; }

private:
    void addEntry (Entry entry)
    {
        entryPositions[entry] = (int) entries.size();
        entries.push_back (entry);
    }

    /** The init preset from its text; a user or factory preset from its file,
        read as an opened preset file is. */
    bool load (Entry entry)
    {
        if (entry == Entry { -1, -1 })
            return processor->loadPresetText (catalogue->getInitPresetText(), true);
        if (entry.first == -1)
            return processor->loadListedPreset (processor->getUserPresetFile (entry.second));
        return processor->loadListedPreset (catalogue->getFactoryPresetFile (entry.first, entry.second));
    }

    void choose (Entry entry)
    {
        if (load (entry))
            setCurrentPreset (entry.first, entry.second);
        else
            reportLoadFailure();
    }

    void reportLoadFailure()
    {
        if (onLoadFailed != nullptr)
            onLoadFailed (processor->getLastLoadProblem());
    }

    void updatePresetNameAndCategory (Entry entry)
    {
        if (entry == Entry { -1, -1 })
        {
            processor->setPresetName ("Default");
            processor->setPresetCategory ("Init");
        }
        else if (entry.first == -1)
        {
            processor->setPresetName (processor->getUserPresetName (entry.second));
            processor->setPresetCategory ("User");
        }
        else
        {
            processor->setPresetName (catalogue->getFactoryPresetNames (entry.first)[entry.second]);
            processor->setPresetCategory (catalogue->getFactoryCategories()[entry.first]);
        }
    }

    void showPresetMenu()
    {
        auto options = juce::PopupMenu::Options().withMousePosition().withDeletionCheck (*this);
        if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
            options = options.withParentComponent (window);

        createPresetMenu().showMenuAsync (options, [safeThis = juce::Component::SafePointer<PresetsWidget> (this)] (int id)
        {
            if (safeThis != nullptr)
                safeThis->handlePresetMenuResult (id);
        });
    }

    static void clearHover (PresetButton& button)
    {
        button.hover = false;
        button.repaint();
    }

    juce::Colour backgroundColour { 0x00000000 };
    juce::Colour textColour { 0x00000000 };
    juce::Colour outlineColour { 0x00000000 };
    Processor* processor;
    Catalogue* catalogue;
    int position;
    int presetCount = 0;
    std::vector<int> categorySizes;
    std::vector<Entry> entries;
    std::map<Entry, int> entryPositions;

    PresetButton listButton { Images::presetslist_svg, (size_t) Images::presetslist_svgSize };
    PresetButton openButton { Images::openfolder_svg, (size_t) Images::openfolder_svgSize };
    PresetButton saveButton { Images::save_svg, (size_t) Images::save_svgSize };
    DiceButton diceButton;
    ArrowButton previousButton { 0.5f };
    ArrowButton nextButton { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsWidget)
};

} // namespace qlw

#pragma once

#include "qlw/utility/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qlw::Legacy
{
/** The "Options" button: the owner's own items, then "UI Size" (three window
    sizes and saving the current one as the default for new windows), then
    "About...". The editor type gives getUIScale, setUIScale, saveDefaultSize
    and showAbout. Message thread only. */
template <typename ProcessorType, typename EditorType>
class OptionsMenu : public juce::Component
{
public:
    enum ItemIds
    {
        smallId = 1,
        mediumId,
        largeId,
        saveSizeId,
        aboutId
    };

    // Window sides 500, 666 and 1000 pixels; 0.666 is also the processor's first scale.
    static constexpr float smallScale = 0.5f, mediumScale = 0.666f, largeScale = 1.0f;

    /** Called with the fresh menu before the menu's own items are added. */
    std::function<void (juce::PopupMenu&)> addExtraItems;

    OptionsMenu (ProcessorType* p, EditorType* e) : processor (p), editor (e)
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    juce::PopupMenu getMenu()
    {
        juce::PopupMenu menu;
        if (addExtraItems)
            addExtraItems (menu);

        const auto scale = editor->getUIScale();
        juce::PopupMenu sizes;
        sizes.addItem (smallId, "Small", true, juce::approximatelyEqual (scale, smallScale));
        sizes.addItem (mediumId, "Medium", true, juce::approximatelyEqual (scale, mediumScale));
        sizes.addItem (largeId, "Large", true, juce::approximatelyEqual (scale, largeScale));
        sizes.addSeparator();
        sizes.addItem (saveSizeId, "Save current size as default", true, false);

        menu.addSubMenu ("UI Size", sizes, true);
        menu.addItem (aboutId, "About...", true, false);
        return menu;
    }

    void handleMenuResult (int id)
    {
        switch (id)
        {
            case smallId: editor->setUIScale (smallScale); break;
            case mediumId: editor->setUIScale (mediumScale); break;
            case largeId: editor->setUIScale (largeScale); break;
            case saveSizeId: editor->saveDefaultSize(); break;
            case aboutId: editor->showAbout(); break;
            default: break;
        }
    }

    void mouseUp (const juce::MouseEvent& event) override
    {
        if (! event.mods.isLeftButtonDown())
            return;

        const auto options = juce::PopupMenu::Options()
                                 .withTargetScreenArea ({ event.getScreenX(), event.getScreenY(), 1, 1 })
                                 .withParentComponent (editor)
                                 .withDeletionCheck (*this);

        getMenu().showMenuAsync (options, [safeThis = juce::Component::SafePointer<OptionsMenu> (this)] (int id)
        {
            if (safeThis != nullptr)
                safeThis->handleMenuResult (id);
        });
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff1c1c1c));
        g.setColour (juce::Colour (0xff000000));
        g.drawRect (getLocalBounds(), 1);
        g.setColour (juce::Colour (0xffffffff));
        g.setFont (qlw::Fonts::regular (15.0f, editor->getUIScale()));
        g.drawFittedText ("Options", getLocalBounds(), juce::Justification::centred, 1);
    }

private:
    [[maybe_unused]] ProcessorType* processor;
    EditorType* editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptionsMenu)
};
} // namespace qlw::Legacy

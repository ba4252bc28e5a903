#pragma once

// A real processor for the editor's shell widgets: its Controller, list states
// and parameters, the default skin held in the process-wide layout store, and
// the snapshot undo ticked by hand. Plus synthetic mouse events and a count of
// open popup menus, so widgets are driven through their own handlers.

#include "plugin/PluginProcessor.h"
#include "qlw/layout/LayoutHelper.h"
#include "tests/common/MessageLoop.h"
#include "tests/common/Snapshots.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <set>

namespace vxmtest
{
using LayoutStore = juce::SharedResourcePointer<qlw::LayoutHelperWrapper<VexmoreAudioProcessor>>;

class ShellTest : public ::testing::Test
{
protected:
    ShellTest()
    {
        processor = std::make_unique<VexmoreAudioProcessor>();
        processor->loadSkinLayout ("Default");
        controller().getUndo().stopTimer();
        runPendingMessages();
    }

    ~ShellTest() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        runPendingMessages();
        processor.reset();
    }

    vxm::Controller& controller() { return processor->getController(); }
    juce::AudioProcessorValueTreeState& parameters() { return processor->getParameterState(); }

    void setScale (float scale) { processor->setUiScale (scale); }

    /** One snapshot of the undo history, as the 500 ms timer would take it. */
    void takeUndoSnapshot() { controller().getUndo().timerCallback(); }

    LayoutStore layout; // held first, so the store outlives every widget
    std::unique_ptr<VexmoreAudioProcessor> processor;
};

inline juce::ModifierKeys leftButton (int extra = 0)
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra);
}

inline juce::ModifierKeys rightButton()
{
    return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
}

/** A mouse event on the component at a local position, pressed at downPosition. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods, juce::Point<float> downPosition,
                                      bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, downPosition, now, 1, dragged);
}

inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods)
{
    return mouseEventAt (component, position, mods, position);
}

/** Popup menus on screen: each is a desktop window while it is open. */
inline int countOpenMenus()
{
    int menus = 0;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->isVisible()
                                                     && window->getName() == "menu")
            ++menus;

    return menus;
}

/** The texts of the menu's items in order, separators as "---", submenus as "name>". */
inline juce::StringArray menuTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    juce::PopupMenu::MenuItemIterator items (menu);

    while (items.next())
    {
        const auto& item = items.getItem();
        texts.add (item.isSeparator ? juce::String ("---")
                                    : item.text + (item.subMenu != nullptr ? ">" : ""));
    }

    return texts;
}

/** True when every item of the menu and its submenus can be chosen by the user:
    JUCE 7 never triggers an item whose id is 0, action or not, and two items
    with one id could not be told apart. */
inline bool everyItemCanBeChosen (const juce::PopupMenu& menu)
{
    std::set<int> ids;
    juce::PopupMenu::MenuItemIterator items (menu, true);

    while (items.next())
    {
        const auto& item = items.getItem();
        if (item.isSeparator || item.subMenu != nullptr)
            continue;
        if (item.itemID == 0 || ! ids.insert (item.itemID).second)
            return false;
    }

    return true;
}

/** The item of a menu (its submenus searched too) with this id, or null. */
inline const juce::PopupMenu::Item* findMenuItem (const juce::PopupMenu& menu, int id)
{
    juce::PopupMenu::MenuItemIterator items (menu, true);

    while (items.next())
        if (items.getItem().itemID == id && items.getItem().subMenu == nullptr)
            return &items.getItem();

    return nullptr;
}

/** The item of a menu (its submenus searched too) with this text, or null. */
inline const juce::PopupMenu::Item* findMenuItem (const juce::PopupMenu& menu, const juce::String& text)
{
    juce::PopupMenu::MenuItemIterator items (menu, true);

    while (items.next())
        if (items.getItem().text == text)
            return &items.getItem();

    return nullptr;
}

/** The component painted into an image of its own size. */
inline juce::Image paintComponent (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** True when some mostly opaque pixel of the area is close to the colour (faint
    edge pixels are left out: their colour is only an estimate). */
inline bool areaHasColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 24)
{
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            if (pixel.getAlpha() >= 128
                && std::abs (pixel.getRed() - colour.getRed()) <= tolerance
                && std::abs (pixel.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (pixel.getBlue() - colour.getBlue()) <= tolerance)
                return true;
        }

    return false;
}

/** Pixels of the area drawn light enough: brightness times opacity above the
    threshold (text or lines on a transparent or dark ground). */
inline int countBrightPixels (const juce::Image& image, juce::Rectangle<int> area, float threshold = 0.5f)
{
    area = area.getIntersection (image.getBounds());
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            if (pixel.getBrightness() * pixel.getFloatAlpha() > threshold)
                ++count;
        }

    return count;
}

} // namespace vxmtest

namespace vxmtest
{
/** A dark panel behind a widget, as the editor's background would be, so the
    widget's snapshots show it the way a musician sees it. */
struct Backdrop : juce::Component
{
    explicit Backdrop (juce::Component& widget, int margin = 6)
    {
        addAndMakeVisible (widget);
        setSize (widget.getWidth() + 2 * margin, widget.getHeight() + 2 * margin);
        widget.setTopLeftPosition (margin, margin);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2b2b30)); }
};

/** Writes the widget on its backdrop as <name>_<scale>.png. */
inline void writeWidgetSnapshot (juce::Component& widget, const juce::String& name, float scale)
{
    auto* oldParent = widget.getParentComponent();
    const auto oldBounds = widget.getBounds();
    {
        Backdrop backdrop (widget);
        snapshotComponent (backdrop, name + "_" + juce::String (scale, 3));
        backdrop.removeChildComponent (&widget);
    }

    if (oldParent != nullptr)
        oldParent->addChildComponent (widget);

    widget.setBounds (oldBounds);
}
} // namespace vxmtest

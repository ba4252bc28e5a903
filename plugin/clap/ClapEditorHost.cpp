#include "plugin/clap/ClapEditorHost.h"

#include "plugin/XErrorTrap.h"

namespace vxm::clap
{
EditorHost::EditorHost (juce::AudioProcessor& processorToUse, ResizeRequest request)
    : processor (processorToUse), requestHostResize (std::move (request))
{
    setOpaque (true);
    editor.reset (processor.createEditorIfNeeded());

    if (editor == nullptr)
        return;

    addAndMakeVisible (*editor);
    editor->setTopLeftPosition (0, 0);

    const juce::ScopedValueSetter<bool> following (followingEditor, true);
    setSize (contentBounds().getWidth(), contentBounds().getHeight());
}

EditorHost::~EditorHost()
{
    // A host may destroy its window, and ours inside it, before it destroys the
    // editor: the editor's going and its window's then name windows gone.
    const XErrorTrap errorsOfOurs;

    if (editor != nullptr)
    {
        juce::PopupMenu::dismissAllActiveMenus();
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    removeFromDesktop();
}

bool EditorHost::attach (unsigned long parentWindow)
{
    if (editor == nullptr || parentWindow == 0)
        return false;

    // A window id that names no window (or one gone already) is refused, not
    // reported to the host's error handler.
    XErrorTrap errorsOfOurs (XErrorTrap::juceConnection (true));
    setVisible (false);
    addToDesktop (0, reinterpret_cast<void*> ((uintptr_t) parentWindow));
    setVisible (true);

    if (errorsOfOurs.errorsCaught() > 0)
        removeFromDesktop();

    return isOnDesktop();
}

void EditorHost::setHostScale (double scale)
{
    hostScale = scale;

    if (editor == nullptr)
        return;

    {
        // The host asked for this scale, so it needs no resize request back.
        const juce::ScopedValueSetter<bool> following (followingEditor, true);
        editor->setScaleFactor ((float) scale);
        setSize (contentBounds().getWidth(), contentBounds().getHeight());
    }
}

juce::Rectangle<int> EditorHost::contentBounds() const
{
    if (editor == nullptr)
        return {};

    return getLocalArea (editor.get(), editor->getLocalBounds());
}

int EditorHost::toHost (float logical)
{
    return juce::roundToInt (logical * juce::Desktop::getInstance().getGlobalScaleFactor());
}

float EditorHost::fromHost (int physical)
{
    return (float) physical / juce::Desktop::getInstance().getGlobalScaleFactor();
}

juce::Rectangle<int> EditorHost::getHostSize() const
{
    return { toHost ((float) getWidth()), toHost ((float) getHeight()) };
}

bool EditorHost::canResize() const
{
    return editor != nullptr && editor->isResizable();
}

double EditorHost::getFixedAspectRatio() const
{
    if (auto* constrainer = editor != nullptr ? editor->getConstrainer() : nullptr)
        return constrainer->getFixedAspectRatio();

    return 0.0;
}

juce::Rectangle<int> EditorHost::adjustHostSize (int width, int height) const
{
    if (! canResize())
        return getHostSize();

    // Work in the editor's own units, where its constrainer's limits live.
    auto wanted = editor->getLocalArea (this, juce::Rectangle<float> (fromHost (width), fromHost (height)));
    auto w = wanted.getWidth();
    auto h = wanted.getHeight();

    if (auto* constrainer = editor->getConstrainer())
    {
        const auto minW = (float) constrainer->getMinimumWidth();
        const auto maxW = (float) constrainer->getMaximumWidth();
        const auto minH = (float) constrainer->getMinimumHeight();
        const auto maxH = (float) constrainer->getMaximumHeight();

        w = juce::jlimit (minW, maxW, w);
        h = juce::jlimit (minH, maxH, h);

        if (const auto ratio = (float) constrainer->getFixedAspectRatio(); ratio > 0.0f)
        {
            // Keep the side that is already within the ratio and derive the other.
            if (w / h > ratio)
                w = h * ratio;
            else
                h = w / ratio;

            w = juce::jlimit (minW, maxW, w);
            h = juce::jlimit (minH, maxH, w / ratio);
            w = h * ratio;
        }
    }

    const auto inHolder = getLocalArea (editor.get(), juce::Rectangle<float> (w, h)).getSmallestIntegerContainer();
    return { toHost ((float) inHolder.getWidth()), toHost ((float) inHolder.getHeight()) };
}

bool EditorHost::setHostSize (int width, int height)
{
    if (editor == nullptr)
        return false;

    if (! canResize())
        return getHostSize() == juce::Rectangle<int> (width, height);

    setSize (juce::roundToInt (fromHost (width)), juce::roundToInt (fromHost (height)));
    return true;
}

void EditorHost::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void EditorHost::resized()
{
    if (editor == nullptr || followingEditor)
        return;

    {
        const juce::ScopedValueSetter<bool> resizing (resizingEditor, true);
        editor->setBounds (editor->getLocalArea (this, getLocalBounds()).withPosition (0, 0));
    }

    // An editor that refused part of the size keeps its own; the window follows it.
    const auto content = contentBounds();
    if (content.getWidth() != getWidth() || content.getHeight() != getHeight())
    {
        const juce::ScopedValueSetter<bool> following (followingEditor, true);
        setSize (content.getWidth(), content.getHeight());
    }
}

void EditorHost::childBoundsChanged (juce::Component* child)
{
    if (child != editor.get() || resizingEditor || followingEditor)
        return;

    // The editor resized itself (a UI-size menu, say): ask the host for the new
    // size once the window is the host's, and follow the editor if it agrees.
    const auto content = contentBounds();
    const auto askHost = isOnDesktop() && requestHostResize != nullptr && content.getWidth() > 0 && content.getHeight() > 0;

    if (askHost && ! requestHostResize (toHost ((float) content.getWidth()), toHost ((float) content.getHeight())))
    {
        // The host keeps its window: the editor gets the size it has back and
        // lays itself out for it, rather than being clipped by it.
        const juce::ScopedValueSetter<bool> resizing (resizingEditor, true);
        editor->setBounds (editor->getLocalArea (this, getLocalBounds()).withPosition (0, 0));
        return;
    }

    const juce::ScopedValueSetter<bool> following (followingEditor, true);
    setSize (content.getWidth(), content.getHeight());
}
} // namespace vxm::clap

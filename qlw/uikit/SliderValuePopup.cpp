/*
 * Shows a slider's value in a bubble at a fixed offset from its corner, for sliders given a
 * non-zero offset; others use JUCE's own popup. A static map holds one watcher per such slider,
 * which listens to the slider's mouse, value and deletion events and owns at most one bubble. A
 * press or hover opens the bubble, value changes update it, and a release, exit or timeout
 * destroys it. When the slider is deleted, the watcher detaches itself and its callback erases the
 * map entry, which destroys the watcher.
 */
#include "qlw/uikit/SliderValuePopup.h"

#include <map>

namespace qlw::UIKit
{

namespace
{
// One offset popup per slider that asked for one; each removes itself when its
// slider is deleted.
std::map<juce::Slider*, std::unique_ptr<SliderValuePopup>>& offsetPopups()
{
    static std::map<juce::Slider*, std::unique_ptr<SliderValuePopup>> popups;
    return popups;
}

bool isMultiValue (const juce::Slider& slider)
{
    return slider.isTwoValue() || slider.isThreeValue();
}
} // namespace

//==============================================================================
// JUCE's value bubble, pointing at a fixed spot: the offsets are copied when it
// opens, so changing them moves the next bubble, not this one.
class SliderValuePopup::Bubble : public juce::BubbleComponent, private juce::Timer
{
public:
    Bubble (juce::Slider& s, bool onDesktop, juce::Point<int> offsetToUse, std::function<void()> onTimeout)
        : owner (s), isOnDesktop (onDesktop), offset (offsetToUse), timedOut (std::move (onTimeout)),
          font (s.getLookAndFeel().getSliderPopupFont (s))
    {
        if (isOnDesktop)
            setTransform (juce::AffineTransform::scale (juce::Component::getApproximateScaleFactorForComponent (&s)));

        setAlwaysOnTop (true);
        setAllowedPlacement (owner.getLookAndFeel().getSliderPopupPlacement (s));
        setLookAndFeel (&s.getLookAndFeel());
    }

    ~Bubble() override { setLookAndFeel (nullptr); }

    void updatePosition (const juce::String& newText)
    {
        // Stored before setPosition(), which sizes the bubble through getContentSize() and so
        // measures this text.
        text = newText;

        const auto corner = isOnDesktop ? owner.getScreenPosition() : owner.getPosition();
        auto target = (corner + offset).toFloat();
        // The bubble's own transform will scale its position, so the target is divided by it
        // first. At scale 2, a screen point of (400, 200) becomes (200, 100), which the transform
        // puts back at (400, 200).
        if (isOnDesktop)
            target = target.transformedBy (getTransform().inverted());

        setPosition (target.roundToInt(), 10);
        repaint();
    }

    using juce::Timer::startTimer;
    using juce::Timer::stopTimer;

private:
    void paintContent (juce::Graphics& g, int w, int h) override
    {
        g.setFont (font);
        g.setColour (owner.findColour (juce::TooltipWindow::textColourId, true));
        g.drawFittedText (text, { w, h }, juce::Justification::centred, 1);
    }

    void getContentSize (int& w, int& h) override
    {
        // Text 30 pixels wide gives a width of 48, and a font height of 20 gives a height of 32.
        w = font.getStringWidth (text) + 18;
        h = (int) (font.getHeight() * 1.6f);
    }

    void timerCallback() override
    {
        // Stopped first, because timedOut() runs hide(), which destroys this bubble; no member may
        // be touched after that call.
        stopTimer();
        timedOut(); // deletes this
    }

    juce::Slider& owner;
    const bool isOnDesktop;
    const juce::Point<int> offset;
    std::function<void()> timedOut;
    juce::Font font;
    juce::String text;
};

//==============================================================================
SliderValuePopup::SliderValuePopup (juce::Slider& s, std::function<void()> onDeleted)
    : slider (s), onSliderDeleted (std::move (onDeleted))
{
    // The false leaves out events from the slider's child components, such as its text box.
    slider.addMouseListener (this, false);
    slider.addListener (this);
    slider.addComponentListener (this);
}

SliderValuePopup::~SliderValuePopup()
{
    // The bubble holds a reference to the slider, so it goes first. After componentBeingDeleted()
    // the slider must not be touched, hence the check below.
    bubble.reset();

    if (sliderAlive)
    {
        slider.removeMouseListener (this);
        slider.removeListener (this);
        slider.removeComponentListener (this);
    }
}

void SliderValuePopup::setSettings (const Settings& newSettings)
{
    settings = newSettings;
}

juce::Component* SliderValuePopup::getBubble() const noexcept
{
    return bubble.get();
}

void SliderValuePopup::show()
{
    // An open bubble is kept as it is, so repeated calls while the mouse moves do not rebuild it.
    if (bubble != nullptr || slider.getSliderStyle() == juce::Slider::IncDecButtons)
        return;

    // The parent is a safe pointer, so one deleted since the settings were made reads as null and
    // the bubble goes to the desktop.
    const auto onDesktop = settings.parent == nullptr;
    bubble = std::make_unique<Bubble> (slider, onDesktop, settings.offset, [this] { hide(); });

    if (onDesktop)
        bubble->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses
                              | juce::ComponentPeer::windowIgnoresMouseClicks);
    else
        settings.parent->addChildComponent (*bubble);

    // Text and position are set before the bubble becomes visible, so it first appears in the
    // right place.
    bubble->updatePosition (slider.getTextFromValue (slider.getValue()));
    bubble->setVisible (true);
}

void SliderValuePopup::hide()
{
    if (bubble != nullptr)
    {
        bubble.reset();
        // Stamped only when a bubble was really closed, so a call that finds none does not hold
        // back the next hover.
        lastDismissal = juce::Time::getMillisecondCounterHiRes();
    }
}

void SliderValuePopup::mouseDown (const juce::MouseEvent& e)
{
    hide();
    dragging = false;

    const auto& range = slider.getRange();
    // A disabled slider, a popup-menu click or an empty range leaves dragging false, so no bubble
    // opens for the press.
    if (! slider.isEnabled() || e.mods.isPopupMenu() || range.getLength() <= 0.0)
        return;

    dragging = true;
    // Hover alone is enough to show the bubble during a drag. It has no timeout while the button
    // is held; mouseUp() closes it.
    if (settings.showOnDrag || settings.showOnHover)
    {
        show();
        if (bubble != nullptr)
            bubble->stopTimer();
    }
}

void SliderValuePopup::mouseUp (const juce::MouseEvent&)
{
    if (dragging)
        hide();
    else if (bubble != nullptr)
        bubble->startTimer (200);

    dragging = false;
}

void SliderValuePopup::mouseMove (const juce::MouseEvent&)
{
    // A bubble that just closed must not reopen from the move its closing causes.
    const auto shouldShow = settings.showOnHover && juce::Time::getMillisecondCounterHiRes() - lastDismissal > 250.0;

    // Sliders with two or three values get no hover bubble, as it shows only getValue().
    if (shouldShow && ! isMultiValue (slider) && slider.isMouseOver (true))
    {
        show();
        if (bubble != nullptr && settings.hoverTimeout != -1)
            bubble->startTimer (settings.hoverTimeout);
    }
}

void SliderValuePopup::mouseExit (const juce::MouseEvent&)
{
    hide();
}

void SliderValuePopup::sliderValueChanged (juce::Slider*)
{
    if (bubble != nullptr)
        bubble->updatePosition (slider.getTextFromValue (slider.getValue()));
}

void SliderValuePopup::componentBeingDeleted (juce::Component&)
{
    // The slider part is already gone: only its Component part may be touched.
    slider.removeMouseListener (this);
    slider.removeComponentListener (this);
    // Set before the callback, whose erase runs the destructor; that would otherwise call
    // removeListener() on a Slider part that no longer exists.
    sliderAlive = false;
    bubble.reset();
    onSliderDeleted(); // deletes this
}

//==============================================================================
void setPopupDisplayEnabled (juce::Slider& slider, bool showOnDrag, bool showOnHover,
                             juce::Component* parentComponentToUse, int hoverTimeout, int offsetX, int offsetY)
{
    auto& popups = offsetPopups();

    if (offsetX == 0 && offsetY == 0)
    {
        // The watcher goes before JUCE's popup is turned on, so that one slider does not show two
        // bubbles.
        popups.erase (&slider);
        slider.setPopupDisplayEnabled (showOnDrag, showOnHover, parentComponentToUse, hoverTimeout);
        return;
    }

    slider.setPopupDisplayEnabled (false, false, nullptr);

    // A second call for the same slider finds its watcher and changes only the settings, so an
    // open bubble is not disturbed.
    auto& popup = popups[&slider];
    if (popup == nullptr)
    {
        auto* key = &slider;
        // The key is captured as a plain pointer and used only for the lookup, never followed,
        // because the slider is being destroyed when the callback runs.
        popup = std::make_unique<SliderValuePopup> (slider, [key] { offsetPopups().erase (key); });
    }

    popup->setSettings ({ showOnDrag, showOnHover, parentComponentToUse, hoverTimeout, { offsetX, offsetY } });
}

juce::Component* getCurrentPopupDisplay (juce::Slider& slider)
{
    if (auto found = offsetPopups().find (&slider); found != offsetPopups().end())
        return found->second->getBubble();

    return slider.getCurrentPopupDisplay();
}

} // namespace qlw::UIKit

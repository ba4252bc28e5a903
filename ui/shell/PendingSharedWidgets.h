#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vxm
{
/** Stand-ins, held in the window's places, for the limiter light, the presets
    bar, the reverb/plate selector and the send-effect settings popups until
    those widgets join the window. They draw a neutral outline and do nothing. */
class LimiterLightPlaceholder : public juce::Component
{
public:
    LimiterLightPlaceholder();
    void setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active; }
    void paint (juce::Graphics&) override;

private:
    bool active = false;
};

class PresetsBarPlaceholder : public juce::Component
{
public:
    PresetsBarPlaceholder();
    void setColours (juce::Colour text, juce::Colour outline, juce::Colour background);
    void paint (juce::Graphics&) override;

private:
    juce::Colour textColour, outlineColour, backgroundColour;
};

class ReverbPlateSelectorPlaceholder : public juce::Component
{
public:
    ReverbPlateSelectorPlaceholder();
};

class SendSettingsPlaceholder : public juce::Component
{
public:
    SendSettingsPlaceholder();
    void setLightKnobs (bool light);
    bool hasLightKnobs() const noexcept { return lightKnobs; }

private:
    bool lightKnobs = false;
};
} // namespace vxm

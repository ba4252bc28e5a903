#pragma once

#include "qlw/uikit/ScrubbableInput.h"

namespace vxm
{
class Controller;

/** An effect row's send level in whole percent, 0 to 100. The delay, reverb
    and plate cells are this one design bound to their own send. */
class SendCell : public juce::Component
{
public:
    enum class Send
    {
        delay,
        reverb,
        plate,
    };

    SendCell (Controller* controller, Send send);

    void setRowId (int row) noexcept { boundRow = row; }
    void setColours (juce::Colour normal, juce::Colour highlighted, juce::Colour disabled);
    qlw::ScrubbableInput& getInput() noexcept { return input; }

    /** One decimal, less its last two characters, then "%": 12.96 shows 13%. */
    static juce::String textFromPercent (float percent);

    void resized() override;

private:
    double readSend() const;
    void writeSend (double percent);

    Controller* controller;
    const Send send;
    int boundRow = -1;
    qlw::ScrubbableInput input { false, 0, false };
};

class DelayCell : public SendCell
{
public:
    explicit DelayCell (Controller* controller) : SendCell (controller, Send::delay) {}
};

class ReverbCell : public SendCell
{
public:
    explicit ReverbCell (Controller* controller) : SendCell (controller, Send::reverb) {}
};

class PlateCell : public SendCell
{
public:
    explicit PlateCell (Controller* controller) : SendCell (controller, Send::plate) {}
};

} // namespace vxm

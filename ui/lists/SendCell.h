#pragma once

#include "ui/lists/ValueCell.h"

namespace vxm
{
/** An effect row's send level in whole percent, 0 to 100. The delay, reverb
    and plate cells are this one design bound to their own send. */
class SendCell : public ValueCell
{
public:
    enum class Send
    {
        delay,
        reverb,
        plate,
    };

    SendCell (Controller* controller, Send send);

    /** One decimal, less its last two characters, then "%": 12.96 shows 13%. */
    static juce::String textFromPercent (float percent);

private:
    double readSend() const;
    void writeSend (double percent);

    const Send send;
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

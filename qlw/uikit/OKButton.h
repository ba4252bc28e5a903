#pragma once

#include "qlw/uikit/ButtonWithLabel.h"

namespace qlw
{
/** The dialog's green "OK" with a tick. */
class OKButton : public ButtonWithLabel
{
public:
    OKButton();

private:
    std::unique_ptr<juce::Drawable> icon;
};
} // namespace qlw

#pragma once

#include "qlw/uikit/ButtonWithLabel.h"

namespace qlw
{
/** The dialog's red "Cancel" with a cross. */
class CancelButton : public ButtonWithLabel
{
public:
    CancelButton();

private:
    std::unique_ptr<juce::Drawable> icon;
};
} // namespace qlw

#include "ui/lists/ListBase.h"

namespace vxm
{
ListBase::ListBase (Controller* c) : controller (c) {}

ListBase::~ListBase() = default;

void ListBase::setScale (double newScale)
{
    scale = newScale;
}

void ListBase::setScrollCallback (std::function<void()> callback)
{
    scrollCallback = std::move (callback);
}

void ListBase::setBackgroundColour (juce::Colour colour)
{
    background = colour;
    backgroundSet = true;
    repaint();
}

void ListBase::paint (juce::Graphics& g)
{
    if (backgroundSet)
        g.fillAll (background);
}
} // namespace vxm

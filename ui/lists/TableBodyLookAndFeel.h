#pragma once

#include "qlw/laf/QLWLaF.h"

namespace vxm
{
/** The rows' look: thin thumb-only scrollbars and the cursors of cells and drags. */
class TableBodyLookAndFeel : public qlw::QLWLaF
{
public:
    bool dragging = false;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override { return 5; }
    juce::MouseCursor getMouseCursorFor (juce::Component&) override;
};

} // namespace vxm

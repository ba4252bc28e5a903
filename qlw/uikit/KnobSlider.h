#pragma once

#include "qlw/uikit/ResizedImageCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

namespace qlw::UIKit
{

/** The rotary control the kit's knobs share: a vertical drag turns it, only a
    circle of it is clickable, its pointer angle is linear in the value whatever
    the range's skew, and an optional ring of small dots lights up to show the
    value. None of the setters repaints; callers repaint or resize afterwards. */
class KnobSlider : public juce::Slider
{
public:
    /** The pictures a ring dot can show. */
    enum class MarkerPicture
    {
        unlit,
        lit,
        green, ///< the lit dot shifted by +80 degrees
        red    ///< the lit dot shifted by -25 degrees
    };

    /** How one ring dot is drawn: `picture`, then `glow` over it at `glowAlpha`. */
    struct MarkerLook
    {
        MarkerPicture picture = MarkerPicture::unlit;
        MarkerPicture glow = MarkerPicture::unlit;
        float glowAlpha = 0.0f;
    };

    KnobSlider();

    /** Called on every press and release that reaches the knob, before the slider
        handles it (the editor holds its undo snapshots for the length of a drag). */
    std::function<void()> onMouseDown, onMouseUp;

    /** Degrees clockwise from 12 o'clock; values above 360 wrap. */
    void setAngleRange (double startDegrees, double endDegrees);
    void setNumMarkers (int count);
    /** 0 no ring, 1 all unlit, 2 lit up to the value, 3 lit from the value on,
        4/8/9 one moving glow, 5/6/7 filled from zero towards the value. */
    void setMarkerStyle (int style);
    /** Shifts the lit dot's hue in place; shifts add up. */
    void setMarkerHueShift (float degrees);
    void setHitCircle (int centreX, int centreY, float radius);

    /** The pointer angle in radians, clockwise from 12 o'clock. */
    float getValueAngle() const;

    /** How ring dot `index` shows the current value. */
    MarkerLook getMarkerLook (int index) const;
    const juce::Image& getMarkerImage (MarkerPicture picture) const;

    int getNumMarkers() const noexcept { return numMarkers; }
    int getMarkerStyle() const noexcept { return markerStyle; }
    const std::vector<std::pair<double, double>>& getMarkerPositions() const noexcept { return markerPositions; }
    juce::String getImageKey() const { return imageKey; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void enablementChanged() override;

protected:
    /** Draws the ring round the current origin (the knob's centre) with dots scaled
        by `dotScale` at `radius` pixels. */
    void drawMarkers (juce::Graphics& g, float dotScale, float radius) const;

    int hitCentreX = 0, hitCentreY = 0;
    float hitRadius = 0.0f;
    double startAngle = 216.0;
    double endAngle = 216.0 + 288.0;
    juce::String imageKey;
    int markerStyle = 0;
    juce::Image litMarker, unlitMarker;
    // The unlit dot's visible area, and that area of its picture.
    juce::Rectangle<int> unlitArea;
    juce::Image unlitShown, greenMarker, redMarker;
    int numMarkers = 2;
    std::vector<std::pair<double, double>> markerPositions;
    juce::SharedResourcePointer<ResizedImageCache> imageCache;

private:
    void rebuildMarkerPositions();

    bool ownsLitMarker = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobSlider)
};

} // namespace qlw::UIKit

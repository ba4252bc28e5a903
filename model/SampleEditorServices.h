#pragma once

#include <juce_core/juce_core.h>

namespace vxm
{

/** What the Controller asks of the sample editor when a marker is released
    with snapping: the grid the waveform last drew, and a refresh of the
    markers after the snapped value is stored.

    The sample editor derives from this and registers itself with
    Controller::setSampleEditor. The Controller keeps only a weak reference,
    so a destroyed editor is simply no longer there; it need not unregister.
*/
class SampleEditorServices
{
public:
    /** No grid has been drawn yet: markers are stored unsnapped. */
    static constexpr int noGrid = -1;
    /** Grid units as the waveform chooses them: the finest whose lines lie far
        enough apart at the current zoom. */
    static constexpr int gridBars = 0;
    static constexpr int gridBeats = 1;
    static constexpr int gridQuarterBeats = 2;

    virtual ~SampleEditorServices() = default;

    /** The grid unit the waveform last drew; noGrid until it has drawn one. */
    int getGridMode() const noexcept { return gridMode; }

    /** Re-reads the selected sample row and places the start and end markers
        and the zoom scroller from it. */
    virtual void updateMarkers() = 0;

protected:
    void setGridMode (int mode) noexcept { gridMode = mode; }

private:
    int gridMode = noGrid;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SampleEditorServices)
};

} // namespace vxm

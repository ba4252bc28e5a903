#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vxm
{
struct NotePosition;

/** What the Controller needs from the plug-in that owns it.

    The Controller sits in the model, below the processor and the engine, so it
    reaches them through this interface instead of naming them. The processor
    implements it and hands itself to the Controller it builds; tests implement
    it with a small document of their own.

    Every call is made on the message thread.
*/
class ControllerHost
{
public:
    virtual ~ControllerHost() = default;

    /** The whole document as the host-state XML text, parameters included. */
    virtual juce::String getStateAsText() = 0;
    /** Installs such a text the way the preset-text loader does, without
        resetting the undo history. Used by the snapshot undo to go back.
        A parameter the text does not name keeps its value. */
    virtual void restoreStateText (const juce::String& text) = 0;

    /** The document as getStateAsText writes it, less the plug-in parameters:
        the snapshot undo keeps those beside the text, as the musician set them. */
    virtual juce::String getStateTextWithoutParameters() { return getStateAsText(); }
    /** Every plug-in parameter's normalised value, by parameter index. */
    virtual std::vector<float> getParameterValues() const { return {}; }
    /** Sets one parameter as the musician's own edit, a whole gesture the host
        hears of (and records, when it is writing automation). */
    virtual void setParameterAsMusician (int /*index*/, float /*normalisedValue*/) {}

    /** The reverb settings show the plate instead of the reverb. */
    virtual bool isEditingPlate() const = 0;
    virtual float getUiScale() const = 0;
    virtual juce::String getSkinName() const = 0;

    /** The list view the editor shows, 0 to 4 in view numbering. The value is
        an atomic of the processor, so the audio side may read it too. */
    virtual int getCurrentView() const = 0;
    virtual void setCurrentView (int view) = 0;

    /** The host's sample rate; 0 until the host has prepared the plug-in. */
    virtual double getHostSampleRate() const = 0;
    /** Samples per 1/64-note tick at the current tempo (the player's value). */
    virtual double getTickLengthSamples() const = 0;

    /** A colour of the current skin layout by its key. The store is process-wide
        and keyed by the processor's type, so the processor looks it up. */
    virtual juce::Colour getSkinColour (const juce::String& key) const = 0;

    /** A copy of the playback engine's latest snapshot of its sounding notes,
        taken without waiting on the audio thread. None where nothing plays. */
    virtual std::vector<NotePosition> getPlayingNotes();
};

} // namespace vxm

#pragma once

#include "model/ControllerHost.h"
#include "qlw/utility/AudioProcessorBase.h"

namespace vxm
{
class Player;

/** What the editor and its views need from the processor that shows them.

    The editor sits below the plug-in library, so it reaches the processor
    through this interface instead of naming it; the processor is the one
    implementation. Only the calls the views make are here: the rest of the
    processor stays out of the editor's sight.

    Every call is made on the message thread.
*/
class EditorHost : public qlw::Legacy::AudioProcessorBase,
                   public ControllerHost
{
public:
    static constexpr float defaultUiScale = 0.666f;
    /** The three window sizes the options menu offers. */
    static constexpr float uiScales[] { 0.5f, 0.666f, 1.0f };

    virtual void setUiScale (float scale) noexcept = 0;

    /** Whether any editor of this processor has been opened before: the
        factory-content prompt shows on the first one only. */
    virtual bool wasEditorOpened() const noexcept = 0;
    virtual void setEditorOpened() noexcept = 0;

    virtual juce::AudioProcessorValueTreeState& getParameterState() noexcept = 0;
    /** Tells the editor the plate switch or the skin changed. */
    virtual juce::ChangeBroadcaster& getChangeBroadcaster() noexcept = 0;
    /** The playback engine, for the views that show its output (limiter, LFOs). */
    virtual Player& getPlayer() noexcept = 0;

    /** Loads a skin's layout into the process-wide store, or the built-in layout
        when the skin has none. */
    virtual void loadSkinLayout (const juce::String& name) = 0;
    virtual void loadSkin (const juce::String& name) = 0;
    virtual void saveDefaultSkin() const = 0;
    /** The file that keeps the size new windows open with. */
    virtual juce::File getDefaultSizeFile() const = 0;

    /** The longest macro name, in characters: what the label under a macro knob shows. */
    static constexpr int macroNameCharacters = 20;

    virtual juce::String getMacroName (int index) const = 0;
    /** Renames a macro; a name longer than macroNameCharacters is cut to it. */
    virtual void setMacroName (int index, const juce::String& name) = 0;

    /** Flips whether the reverb send and its settings address the plate. */
    virtual void toggleEditPlate() = 0;

    /** Installs a preset given as text; false, changing nothing, for text that
        is no document of ours. */
    virtual bool loadPresetText (const juce::String& text, bool resetUndo) = 0;
    /** Opens a preset file; false, changing nothing, when it holds no document of ours. */
    virtual bool loadPresetFile (const juce::File& file) = 0;
    /** Loads a user or factory preset the presets bar lists, read as a preset
        file is; false, changing nothing, when it holds no document of ours. */
    virtual bool loadListedPreset (const juce::File& file) = 0;
    /** Why the last host state, preset text, preset file or undo step was
        refused, in words for the musician; empty after one that loaded. */
    virtual const juce::String& getLastLoadProblem() const noexcept = 0;
    /** Writes a preset file, or with `withSamples` a bundle; false when anything
        could not be written. */
    virtual bool savePreset (juce::File& file, bool withSamples) = 0;
    /** Why the last save refused to write, in words for the musician; empty
        when it wrote, or failed only in writing. */
    virtual const juce::String& getLastSaveProblem() const noexcept = 0;

    virtual juce::File getLastPresetFolder() const = 0;
};

} // namespace vxm

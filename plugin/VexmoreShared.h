/*
 * Defines, once for the whole program, the names under which the document's trees and properties
 * are looked up, and a handful of fixed colours. Each name is a juce::Identifier built from its
 * text during static initialisation, and JUCE then compares identifiers by their pooled string
 * rather than letter by letter. The constants are inline, so the files that include this header
 * share one object for each instead of making their own. Nothing here checks a value's type or
 * range: a name says only where a value is stored.
 */
#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

// The product's own shared names: the identifier schema of the document and the
// product colours. Header-only, so the model, the engine and the editor can all
// include it without linking the plug-in library.
namespace vxm
{

namespace IDs
{
// Each constant's C++ name is its text, so a grep for a property finds both.

// Sample list
inline const juce::Identifier SampleList { "SampleList" };
// The sole row type declared here: the pitch, amplitude, filter and effect lists below name a list
// but no row type of their own.
inline const juce::Identifier Row { "Row" };
// The text is the stored key. Changing it makes a property written under the old text look absent,
// so a rename needs a conversion of existing documents.
inline const juce::Identifier row_id { "row_id" };
inline const juce::Identifier filename { "filename" };
inline const juce::Identifier follow_rule { "follow_rule" };
inline const juce::Identifier step_choice { "step_choice" };
inline const juce::Identifier step_repeat { "step_repeat" };
inline const juce::Identifier random_start { "random_start" };
inline const juce::Identifier random_end { "random_end" };
inline const juce::Identifier random_choices { "random_choices" };
// Not interchangeable with loop_length or fixed_length: identifiers match on the whole text, so
// each of the three is its own property.
inline const juce::Identifier length { "length" };
// British spelling is part of the key; a lookup of "color" finds nothing.
inline const juce::Identifier colour { "colour" };
inline const juce::Identifier loop_enable { "loop_enable" };
inline const juce::Identifier loop_length { "loop_length" };
inline const juce::Identifier loop_fade { "loop_fade" };
inline const juce::Identifier speed { "speed" };
inline const juce::Identifier stretch_div { "stretch_div" };
inline const juce::Identifier sample_start { "sample_start" };
inline const juce::Identifier sample_end { "sample_end" };
inline const juce::Identifier play_mode { "play_mode" };
inline const juce::Identifier load_error { "load_error" };
inline const juce::Identifier tune { "tune" };
// Two properties, not one: bpm_enable and bpm are written and read separately, so changing one
// leaves the other as it was.
inline const juce::Identifier bpm_enable { "bpm_enable" };
inline const juce::Identifier bpm { "bpm" };
inline const juce::Identifier free_time { "free_time" };

// Pitch list
inline const juce::Identifier PitchList { "PitchList" };
inline const juce::Identifier pitch { "pitch" };
inline const juce::Identifier pitch_attack { "pitch_attack" };
inline const juce::Identifier pitch_hold { "pitch_hold" };
inline const juce::Identifier pitch_decay { "pitch_decay" };
inline const juce::Identifier pitch_sustain { "pitch_sustain" };
inline const juce::Identifier pitch_release { "pitch_release" };
inline const juce::Identifier pitch_env_amount { "pitch_env_amount" };

// Amplitude list
inline const juce::Identifier AmplitudeList { "AmplitudeList" };
// Short names such as pan, gain, speed and type are easily hidden by a local variable, so qualify
// them with IDs:: where they are used.
inline const juce::Identifier pan { "pan" };
inline const juce::Identifier gain { "gain" };
inline const juce::Identifier amp_attack { "amp_attack" };
inline const juce::Identifier amp_hold { "amp_hold" };
inline const juce::Identifier amp_decay { "amp_decay" };
inline const juce::Identifier amp_sustain { "amp_sustain" };
inline const juce::Identifier amp_release { "amp_release" };
inline const juce::Identifier fixed_length { "fixed_length" };

// Filter list
inline const juce::Identifier FilterList { "FilterList" };
inline const juce::Identifier filter_attack { "filter_attack" };
inline const juce::Identifier filter_hold { "filter_hold" };
inline const juce::Identifier filter_decay { "filter_decay" };
inline const juce::Identifier filter_sustain { "filter_sustain" };
inline const juce::Identifier filter_release { "filter_release" };
// Differs from insert_filter_type below. The insert_ prefix matters because a tree holds one value
// for each name, and the same name used twice on a row would overwrite.
inline const juce::Identifier filter_type { "filter_type" };
inline const juce::Identifier filter_cutoff { "filter_cutoff" };
inline const juce::Identifier filter_res { "filter_res" };
inline const juce::Identifier filter_env_amount { "filter_env_amount" };

// Effect list, and the insert effects stored on sample rows
inline const juce::Identifier EffectList { "EffectList" };
inline const juce::Identifier delay_send { "delay_send" };
inline const juce::Identifier reverb_send { "reverb_send" };
inline const juce::Identifier plate_send { "plate_send" };
inline const juce::Identifier insert_type { "insert_type" };
inline const juce::Identifier insert_filter_type { "insert_filter_type" };
inline const juce::Identifier insert_filter_freq { "insert_filter_freq" };
inline const juce::Identifier insert_filter_res { "insert_filter_res" };
inline const juce::Identifier insert_filter_drive { "insert_filter_drive" };
inline const juce::Identifier insert_phaser_poles { "insert_phaser_poles" };
inline const juce::Identifier insert_phaser_depth { "insert_phaser_depth" };
// Abbreviated here but spelled out in insert_delay_feedback, so one effect's key can't be built
// from another's by swapping the middle word.
inline const juce::Identifier insert_phaser_fback { "insert_phaser_fback" };
inline const juce::Identifier insert_phaser_freq_min { "insert_phaser_freq_min" };
inline const juce::Identifier insert_phaser_freq_max { "insert_phaser_freq_max" };
inline const juce::Identifier insert_phaser_position { "insert_phaser_position" };
inline const juce::Identifier insert_delay_time { "insert_delay_time" };
inline const juce::Identifier insert_delay_feedback { "insert_delay_feedback" };
inline const juce::Identifier insert_delay_mix { "insert_delay_mix" };
inline const juce::Identifier insert_delay_pingpong { "insert_delay_pingpong" };
inline const juce::Identifier insert_reverb_size { "insert_reverb_size" };
inline const juce::Identifier insert_reverb_width { "insert_reverb_width" };
inline const juce::Identifier insert_reverb_damp { "insert_reverb_damp" };
inline const juce::Identifier insert_reverb_mix { "insert_reverb_mix" };
inline const juce::Identifier insert_bitcrush_rate { "insert_bitcrush_rate" };

// Modulation
inline const juce::Identifier Modulation { "Modulation" };
inline const juce::Identifier Destination { "Destination" };
// The plain text "type" is a property name, separate from the type that a juce::ValueTree itself
// carries, such as Destination.
inline const juce::Identifier type { "type" };
inline const juce::Identifier lfo_num { "lfo_num" };
inline const juce::Identifier macro_num { "macro_num" };
inline const juce::Identifier dest_id { "dest_id" };
inline const juce::Identifier dest_step { "dest_step" };
inline const juce::Identifier depth { "depth" };
inline const juce::Identifier range_min { "range_min" };
inline const juce::Identifier range_max { "range_max" };
inline const juce::Identifier quantise { "quantise" };
} // namespace IDs

namespace Colours
{
// Inside vxm, plain Colours finds this namespace before JUCE's own, so JUCE's named colours need
// juce::Colours there.
inline const juce::Colour popupGrey   = juce::Colour::fromRGBA (170, 170, 170, 255); // send-effect settings popups
inline const juce::Colour controlDark = juce::Colour::fromRGBA (34, 34, 34, 255);    // dropdowns, add button
inline const juce::Colour controlMid  = juce::Colour::fromRGBA (68, 68, 68, 255);    // undo and add buttons
// The arguments run red, green, blue, alpha. JUCE's single-number constructor puts alpha first, so
// this colour would be written 0xffefa521 there.
inline const juce::Colour accent      = juce::Colour::fromRGBA (239, 165, 33, 255);  // amber highlight
// The one colour here that isn't opaque: an alpha of 170 out of 255 covers two thirds of what lies
// beneath.
inline const juce::Colour shadow      = juce::Colour::fromRGBA (0, 0, 0, 170);       // editor drop shadow
} // namespace Colours

} // namespace vxm

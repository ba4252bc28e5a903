/*
 * Copies the properties of ValueTree rows into plain step records, converting units on the way:
 * row ids become list positions, decibels become linear gain and percent becomes a fraction.
 * readStepBase fills the part common to all records, and the row reader for each kind fills the
 * rest, so a complete record needs both. Follow-rule targets are resolved against the list as it
 * stands during the call, so records must be read again after rows move.
 */
#include "engine/StepReaders.h"

#include "engine/SampleCache.h"
#include "model/InsertKinds.h"
#include "model/ListStateBase.h"
#include "model/SampleListState.h"
#include "plugin/VexmoreShared.h"

namespace vxm
{

namespace
{
int positionOfRowId (const juce::ValueTree& node, const juce::Identifier& property, const ListStateBase& list)
{
    // An absent id reads as 0 and is looked up like any other.
    return list.getIndexForRowId ((int) node.getProperty (property, 0));
}

// The fallback covers only an absent property. One that is present but holds text without a number
// converts to 0 instead.
double readDouble (const juce::ValueTree& row, const juce::Identifier& property, double fallback)
{
    return (double) row.getProperty (property, fallback);
}

// Chooses the union member from step.insertType, so the caller must have set that field first.
// Only the matching member is written.
void readInsertSettings (const juce::ValueTree& row, SampleStep& step)
{
    // An unknown type leaves the record as the step was made with.
    visitInsertKind (step.insertType, [&] (auto kind)
                     { step.insertSettings.*kind.member = decltype (kind)::read (row); });
}
} // namespace

namespace StepReaders
{
// Keeps one entry per token, including -1 for an unknown id, so positions in the result match
// those in the text. A token that is not a number reads as row id 0.
std::vector<int> readChoices (const juce::String& text, const ListStateBase& list)
{
    juce::StringArray tokens;
    tokens.addTokens (text, ",", "");

    std::vector<int> choices;
    choices.reserve ((size_t) juce::jmax (1, tokens.size()));

    for (const auto& token : tokens)
        choices.push_back (list.getIndexForRowId (token.getIntValue()));

    // This 0 is a list position, the first row, and not a row id to look up. It guarantees that
    // the result is never empty.
    if (choices.empty())
        choices.push_back (0);

    return choices;
}

void readListRule (const juce::ValueTree& listNode, const ListStateBase& list, ListRule& rule)
{
    // Cleared whatever the new type is, so choices from an earlier read do not outlive a change of
    // rule. The index fields keep their old values until their own rule is read.
    rule.choices.clear();
    rule.type = (int) listNode.getProperty (IDs::follow_rule, 0);

    switch (rule.type)
    {
        case 2:
            rule.jumpIndex = positionOfRowId (listNode, IDs::step_choice, list);
            break;
        case 3:
            // Both ends are looked up separately and kept in the order the node names them; either
            // can be -1.
            rule.rangeStart = positionOfRowId (listNode, IDs::random_start, list);
            rule.rangeEnd = positionOfRowId (listNode, IDs::random_end, list);
            break;
        case 4:
            rule.choices = readChoices (listNode.getProperty (IDs::random_choices).toString(), list);
            break;
        default:
            break;
    }
}

// Resolves targets like readListRule, with the repeat rule added. If row id 170 stands at position
// 3, a jump to 170 is stored as jumpIndex 3.
void readStepBase (const juce::ValueTree& row, int index, const ListStateBase& list, StepBase& step)
{
    step.index = index;
    step.rowId = (int) row.getProperty (IDs::row_id, 0);

    auto& rule = step.rule;
    rule.type = (int) row.getProperty (IDs::follow_rule, 0);

    switch (rule.type)
    {
        case 2:
            rule.jumpIndex = positionOfRowId (row, IDs::step_choice, list);
            break;
        case 3:
            rule.rangeStart = positionOfRowId (row, IDs::random_start, list);
            rule.rangeEnd = positionOfRowId (row, IDs::random_end, list);
            break;
        case 4:
            rule.choices = readChoices (row.getProperty (IDs::random_choices).toString(), list);
            break;
        case 5:
            // A row without a count gives 0 here, not the 1 that a new StepRule starts with.
            rule.repeat = (int) row.getProperty (IDs::step_repeat, 0);
            break;
        default:
            break;
    }
}

// For example, 0 dB gives 1.0, -6 dB about 0.501, and -100 dB exactly 0.
double decibelsToGain (double decibels) noexcept
{
    return juce::Decibels::decibelsToGain (decibels, -100.0);
}
} // namespace StepReaders

void SampleRowReader::operator() (const juce::ValueTree& row, SampleStep& step) const
{
    const auto path = row.getProperty (IDs::filename, juce::String()).toString();
    // The id is derived from the path first because the cache lookup on the next line uses it. The
    // record then shares ownership of the audio, which stays alive at least as long as the record
    // does.
    step.sampleId = SampleCache::getSampleId (path);
    step.audioData = cache.getAudioData (step.sampleId);

    step.length = (int) row.getProperty (IDs::length, 0);
    // The fallback is the list state's constant, not the 0.0 a new SampleStep holds.
    step.freeTime = readDouble (row, IDs::free_time, SampleListState::defaultFreeTime);
    step.sampleStart = (juce::int64) row.getProperty (IDs::sample_start, 0);
    step.sampleEnd = (juce::int64) row.getProperty (IDs::sample_end, -1);
    step.playMode = (int) row.getProperty (IDs::play_mode, 0);
    step.bpmEnable = (bool) row.getProperty (IDs::bpm_enable, false);
    step.bpm = readDouble (row, IDs::bpm, 145.0);
    step.gain = StepReaders::decibelsToGain (readDouble (row, IDs::gain, 0.0));
    step.tune = readDouble (row, IDs::tune, 0.0);
    step.loopEnable = (bool) row.getProperty (IDs::loop_enable, false);
    step.loopLength = (int) row.getProperty (IDs::loop_length, 10);
    step.loopFade = readDouble (row, IDs::loop_fade, 0.0);
    step.speed = readDouble (row, IDs::speed, 1.0);
    step.stretchDiv = readDouble (row, IDs::stretch_div, 50.0);
    step.insertType = (int) row.getProperty (IDs::insert_type, 0);

    // Must follow the insertType assignment, which selects the settings to read.
    readInsertSettings (row, step);
}

// A row with no envelope properties gets instant attack, no hold and full sustain. Its release of
// 0.01 is then a fraction, since fixedLength falls back to true: 5 ms of a 500 ms step.
void AmplitudeRowReader::operator() (const juce::ValueTree& row, AmplitudeStep& step) const
{
    step.pan = readDouble (row, IDs::pan, 0.0);
    step.gain = StepReaders::decibelsToGain (readDouble (row, IDs::gain, 0.0));
    step.attack = readDouble (row, IDs::amp_attack, 0.0);
    step.hold = readDouble (row, IDs::amp_hold, 0.0);
    step.decay = readDouble (row, IDs::amp_decay, 0.01);
    step.sustain = readDouble (row, IDs::amp_sustain, 1.0);
    step.release = readDouble (row, IDs::amp_release, 0.01);
    step.fixedLength = (bool) row.getProperty (IDs::fixed_length, true);
}

// A stored 25 becomes 0.25. The values are only scaled, not limited to a range.
void EffectRowReader::operator() (const juce::ValueTree& row, EffectStep& step) const
{
    // The rows store percent.
    step.delaySend = readDouble (row, IDs::delay_send, 0.0) / 100.0;
    step.reverbSend = readDouble (row, IDs::reverb_send, 0.0) / 100.0;
    step.plateSend = readDouble (row, IDs::plate_send, 0.0) / 100.0;
}

// Without a stored type the filter is off. The cutoff fallback of 70 is the middle of its 0 to 140
// scale.
void FilterRowReader::operator() (const juce::ValueTree& row, FilterStep& step) const
{
    step.attack = readDouble (row, IDs::filter_attack, 0.0);
    step.hold = readDouble (row, IDs::filter_hold, 0.0);
    step.decay = readDouble (row, IDs::filter_decay, 0.01);
    step.sustain = readDouble (row, IDs::filter_sustain, 1.0);
    step.release = readDouble (row, IDs::filter_release, 0.01);
    step.filterType = (int) row.getProperty (IDs::filter_type, 0);
    step.cutoff = readDouble (row, IDs::filter_cutoff, 70.0);
    step.resonance = readDouble (row, IDs::filter_res, 0.0);
    step.envAmount = readDouble (row, IDs::filter_env_amount, 0.0);
    step.fixedLength = (bool) row.getProperty (IDs::fixed_length, true);
}

// With nothing stored, the note is 60 and the envelope amount 0, so the sample keeps its own
// pitch.
void PitchRowReader::operator() (const juce::ValueTree& row, PitchStep& step) const
{
    step.pitch = readDouble (row, IDs::pitch, 60.0);
    step.attack = readDouble (row, IDs::pitch_attack, 0.0);
    step.hold = readDouble (row, IDs::pitch_hold, 0.0);
    step.decay = readDouble (row, IDs::pitch_decay, 0.01);
    step.sustain = readDouble (row, IDs::pitch_sustain, 1.0);
    step.release = readDouble (row, IDs::pitch_release, 0.01);
    step.envAmount = readDouble (row, IDs::pitch_env_amount, 0.0);
    step.fixedLength = (bool) row.getProperty (IDs::fixed_length, true);
}

} // namespace vxm

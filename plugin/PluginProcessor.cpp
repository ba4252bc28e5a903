#include "plugin/PluginProcessor.h"
#include "qlw/utility/Utf8Text.h"

#include "plugin/HostWindowWatcher.h"

#include "model/DocumentLimits.h"
#include "plugin/VexmoreShared.h"
#include "plugin/WindowManagerAtoms.h"
#include "qlw/layout/LayoutHelper.h"
#include "qlw/utility/ValueTreeText.h"
#include "qlw/utility/AtomicFile.h"
#include "qlw/utility/QlwShared.h"
#include "ui/PluginEditor.h"

#include <BinaryData.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

namespace
{
using LayoutStore = qlw::LayoutHelperWrapper<VexmoreAudioProcessor>;

juce::File skinLayoutFile (const juce::String& skin)
{
    return vxm::getContentFolder().getChildFile ("Skins").getChildFile (skin).getChildFile ("layout.data");
}

float nearestUiScale (float scale)
{
    float nearest = VexmoreAudioProcessor::uiScales[0];
    for (const auto candidate : VexmoreAudioProcessor::uiScales)
        if (std::abs (candidate - scale) < std::abs (nearest - scale))
            nearest = candidate;
    return nearest;
}

// The stored skin is one line naming a folder right inside "Skins"; anything
// else (a path, "..", a folder that is gone) leaves the built-in layout.
juce::String readSkinName (const juce::File& file)
{
    return file.loadFileAsString().upToFirstOccurrenceOf ("\n", false, false).trim();
}

/** The comment a preset file begins with. */
const juce::String presetHeader { "<!-- Careful! Editing this file will crash your host unless you know what you're doing! -->" };

/** The most bytes a save writes before the root on one line: a host
    state's XML declaration or a preset file's comment, and a space. */
int longestHeader()
{
    const auto declaration = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    return (int) juce::jmax (declaration.getNumBytesAsUTF8(), presetHeader.getNumBytesAsUTF8()) + 1;
}

juce::StringArray parameterIdsOf (const juce::AudioProcessor& processor)
{
    juce::StringArray ids;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            ids.add (ranged->paramID);
    return ids;
}

bool isSkinFolderName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.containsAnyOf ("/\\"))
        return false;

    return vxm::getContentFolder().getChildFile ("Skins").getChildFile (name).isDirectory();
}
} // namespace

//==============================================================================
VexmoreAudioProcessor::VexmoreAudioProcessor()
    : lastPresetFolder (getUserPresetsFolder()),
      parameters (*this, nullptr, vxm::DocumentReader::documentType, player.getParameters().createParameterLayout()),
      ownSettings (parameterIdsOf (*this), longestHeader())
{
    if (auto sizeFile = getDefaultSizeFile(); sizeFile.existsAsFile())
    {
        // A hand-edited or damaged file must neither shrink the window to nothing
        // nor give it a size the options menu cannot offer: take the nearest of the three.
        const auto scale = sizeFile.loadFileAsString().getFloatValue();
        if (std::isfinite (scale) && scale > 0.0f)
            uiScale = nearestUiScale (scale);
    }

    for (auto* list : { static_cast<vxm::ListStateBase*> (&controller.getSampleListState()),
                        static_cast<vxm::ListStateBase*> (&controller.getAmplitudeListState()),
                        static_cast<vxm::ListStateBase*> (&controller.getPitchListState()),
                        static_cast<vxm::ListStateBase*> (&controller.getFilterListState()),
                        static_cast<vxm::ListStateBase*> (&controller.getEffectListState()) })
        list->setFollowRule (-1, 0);

    // The parameters are part of the document the undo history keeps.
    for (auto* parameter : getParameters())
        parameter->addListener (&controller.getDocumentWatcher());

    if (auto skinFile = getDefaultSkinFile(); skinFile.existsAsFile() && isSkinFolderName (readSkinName (skinFile)))
    {
        skinName = readSkinName (skinFile);

        // Skin loading touches the editors, so it waits for the message thread.
        juce::MessageManager::callAsync ([weakThis = juce::WeakReference<VexmoreAudioProcessor> (this), name = skinName]
        {
            if (auto* processor = weakThis.get())
                processor->loadSkin (name);
        });
    }

    // Only lasts while some editor holds the store; every editor loads it again.
    loadSkinLayout (skinName);

    for (auto* tree : { &controller.getSampleListState().getState(), &controller.getAmplitudeListState().getState(),
                        &controller.getPitchListState().getState(), &controller.getFilterListState().getState(),
                        &controller.getEffectListState().getState(), &controller.getModulationState().getState() })
        unsavedEdits.watch (*tree);
    unsavedEdits.takeAsTheHosts();

    controller.getDocumentBudget().reset (countOfTheDocument());
}

VexmoreAudioProcessor::~VexmoreAudioProcessor()
{
    for (auto* parameter : getParameters())
        parameter->removeListener (&controller.getDocumentWatcher());
}

//==============================================================================
void VexmoreAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    player.prepare (samplesPerBlock, sampleRate);
}

bool VexmoreAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void VexmoreAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    switchReadBack.audioCallbackRunsHere();

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    playHead = getPlayHead();
    const auto position = playHead != nullptr ? playHead->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>();

    // Without a position there is no time to play to: the block stays silent.
    if (! position.hasValue())
        return;

    lastTransport.bpm = position->getBpm().orFallback (120.0);
    lastTransport.ppqPosition = position->getPpqPosition().orFallback (0.0);
    lastTransport.playing = position->getIsPlaying();

    if (lastTransport.playing)
        if (const auto hostTime = position->getTimeInSamples(); hostTime.hasValue())
            samplePosition = *hostTime;

    lastTransport.samplePosition = samplePosition;

    player.setBpm (lastTransport.bpm);
    player.setPpqPosition (lastTransport.ppqPosition);
    player.process (buffer, midi, samplePosition, lastTransport.playing);

    // While the host is stopped, time runs on from the last host position so
    // that free-running steps and LFOs keep moving.
    if (! lastTransport.playing)
        samplePosition += buffer.getNumSamples();
}

//==============================================================================
juce::AudioProcessorEditor* VexmoreAudioProcessor::createEditor()
{
    // Before the editor's first window: a bare X server may lack the atoms it needs.
    vxm::internWindowManagerAtoms();

    // Made with the first editor, so a processor that never shows one never
    // touches the desktop.
    if (embeddedKeyboardFocus == nullptr)
        embeddedKeyboardFocus = std::make_unique<vxm::EmbeddedKeyboardFocus> (*this);

    auto* editor = new VexmoreEditor (*this, parameters, controller);
    editor->setHostWindowWatcher (std::make_unique<vxm::HostWindowWatcher> (*editor, [editor] (bool showing)
    {
        editor->setHostWindowShowing (showing);
    }));
    return editor;
}

int VexmoreAudioProcessor::getNumPrograms()
{
    // Hosts expect at least one program, even when no factory preset is installed.
    if (auto* editor = dynamic_cast<VexmoreEditor*> (getActiveEditor()))
        return juce::jmax (1, editor->getFactoryPresetCount());

    return 1;
}

//==============================================================================
namespace
{
juce::String macroAttribute (int index)
{
    return "macro" + juce::String (index + 1) + "_name";
}

/** The document as text for the instrument to read back: laid out to be
    read, or on one line, as the host state holds it, where the layout alone
    (some 26 bytes a row) would take it past what a document may hold. What
    the text costs its reader is counted as it is written, in `written`. */
juce::String textToReadBack (const qlw::ValueTreeText::Document& document, const juce::XmlElement::TextFormat& laidOut = {},
                             qlw::ValueTreeText::Measure* written = nullptr)
{
    qlw::ValueTreeText::Measure measure;
    auto text = qlw::ValueTreeText::toString (document, laidOut, &measure);
    if (measure.bytes > (juce::int64) vxm::DocumentLimits::bytes)
        text = qlw::ValueTreeText::toString (document, juce::XmlElement::TextFormat().singleLine(), &measure);

    if (written != nullptr)
        *written = measure;
    return text;
}

/** The file a row's path names, made once for every question asked of it;
    none for a path that is relative or not UTF-8 (JUCE's path parsing can
    loop forever on such text). */
std::optional<juce::File> fileNamedBy (const juce::String& path)
{
    if (path.isEmpty() || ! qlw::Utf8Text::isWellFormed (path) || ! juce::File::isAbsolutePath (path))
        return std::nullopt;

    return juce::File (path);
}

/** True when `file` lies inside `folder`, at any depth: juce::File::isAChildOf,
    read off the two full paths at once. isAChildOf copies and measures the
    file's path again for every folder above it, which made saving a document
    of deep, long paths take time by the square of their length. */
bool liesInside (const juce::File& file, const juce::File& folder)
{
    const auto& path = file.getFullPathName();
    const auto& folderPath = folder.getFullPathName();
    const auto separator = juce::File::getSeparatorChar();

    if (folderPath.isEmpty())
        return false;

    // Every folder but the root ends without a separator in juce::File.
    if (folderPath == juce::File::getSeparatorString())
        return path.startsWithChar (separator);

    const auto startsInFolder = juce::File::areFileNamesCaseSensitive() ? path.startsWith (folderPath)
                                                                        : path.startsWithIgnoreCase (folderPath);
    return startsInFolder && path[folderPath.length()] == separator;
}

/** True when `path` names a regular file (after symbolic links): not a
    folder, pipe, socket or device, which juce::File::existsAsFile accepts and
    copying would block on or never finish. */
bool isRegularFile (const juce::String& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file (path.toStdString(), error);
}

/** True when the sample list plays the file at `path`: the sample cache has
    loaded it, no row naming it was marked as failed, and it is still a regular file. */
bool isPlayableSample (const juce::ValueTree& sampleList, const juce::String& path)
{
    for (const auto& row : sampleList)
        if (row[vxm::IDs::filename].toString() == path && (bool) row.getProperty (vxm::IDs::load_error, false))
            return false;

    juce::SharedResourcePointer<vxm::SampleCache> cache;
    const auto data = cache->getAudioData (vxm::SampleCache::getSampleId (path));
    return data != nullptr && data->ready.load (std::memory_order_acquire) && isRegularFile (path);
}

} // namespace

/** The names the samples of an exported preset get inside its bundle: each
    file's own name, made unique when two different files share it. */
struct VexmoreAudioProcessor::BundleNames
{
    explicit BundleNames (const juce::ValueTree& sampleList)
    {
        const auto factorySamples = getFactorySampleFolder();
        juce::StringArray taken;

        for (const auto& row : sampleList)
        {
            const auto path = row[vxm::IDs::filename].toString();
            if (path.isEmpty() || names.find (path) != names.end())
                continue;

            const auto named = fileNamedBy (path);
            if (named.has_value() && liesInside (*named, factorySamples))
                continue;

            // Named by its well-formed spelling: JUCE's path parsing can loop
            // forever on a path that is not UTF-8.
            const auto spelt = qlw::Utf8Text::wellFormed (path);
            const auto file = named.has_value() ? *named
                                                : juce::File (juce::File::isAbsolutePath (spelt)
                                                                  ? spelt
                                                                  : juce::File().getChildFile (spelt).getFullPathName());
            auto name = file.getFileName();
            for (int n = 2; taken.contains (name, true); ++n)
                name = file.getFileNameWithoutExtension() + " (" + juce::String (n) + ")" + file.getFileExtension();

            taken.add (name);
            names[path] = name;
        }
    }

    /** The bundle name of a sample path; the path's own file name when it has none. */
    juce::String nameFor (const juce::String& path) const
    {
        if (auto found = names.find (path); found != names.end())
            return found->second;
        return path.fromLastOccurrenceOf ("/", false, false);
    }

    std::map<juce::String, juce::String> names;
};

juce::File VexmoreAudioProcessor::getFactorySampleFolder()
{
    return vxm::getFactorySampleFolder();
}

std::unique_ptr<juce::XmlElement> VexmoreAudioProcessor::createStateXml (bool exportSamples)
{
    if (! exportSamples)
        return createDocument (nullptr).createXml();

    const BundleNames bundle (controller.getSampleListState().getState());
    return createDocument (&bundle).createXml();
}

qlw::ValueTreeText::Document VexmoreAudioProcessor::createDocument (const BundleNames* bundle)
{
    // Copies share their texts with the trees they copy: a document of long
    // texts costs its elements here, not its texts again.
    auto document = parameters.copyState();
    const auto factorySamples = getFactorySampleFolder();

    auto samples = controller.getSampleListState().getState().createCopy();
    for (auto row : samples)
    {
        const auto path = row[vxm::IDs::filename].toString();
        const auto file = fileNamedBy (path);
        const auto inFactory = file.has_value() && liesInside (*file, factorySamples);

        // Only paths really inside the factory samples are portable this way. The
        // rest of the path is taken from the normalised path, as the containment
        // test sees it, so a path spelt with a doubled separator still reloads.
        auto stored = inFactory ? vxm::DocumentReader::sampleFolderToken + "/" + file->getRelativePathFrom (factorySamples)
                                : path;
        if (bundle != nullptr && ! inFactory)
            stored = vxm::DocumentReader::presetLocationToken + "/" + bundle->nameFor (path);

        row.setProperty (vxm::IDs::filename, stored, nullptr);
    }
    document.appendChild (samples, nullptr);

    for (int i = 0; i < numMacros; ++i)
        document.setProperty (macroAttribute (i), macroNames[(size_t) i], nullptr);

    document.setProperty ("edit_plate", editPlate ? 1 : 0, nullptr);

    return { document,
             { controller.getModulationState().getState(), controller.getPitchListState().getState(),
               controller.getFilterListState().getState(), controller.getEffectListState().getState(),
               controller.getAmplitudeListState().getState() } };
}

bool VexmoreAudioProcessor::loadStateXml (juce::XmlElement& document)
{
    // Measured as the text it would be read from.
    const auto text = document.toString();
    vxm::DocumentReader::Measure written;
    qlw::XmlDocumentGuard::scan (text.toRawUTF8(), text.getNumBytesAsUTF8(), vxm::DocumentLimits::forScan(), &written);

    vxm::DocumentReader::Lists lists;
    lastLoadProblem = readLists (document, written, vxm::DocumentReader::presetSubject, lists);
    if (lastLoadProblem.isNotEmpty())
        return false;

    installDocument (document, lists);
    return true;
}

juce::String VexmoreAudioProcessor::readLists (juce::XmlElement& document, const vxm::DocumentReader::Measure& written,
                                               const juce::String& subject, vxm::DocumentReader::Lists& lists, const juce::File& presetFile)
{
    vxm::DocumentReader::Lists kept;
    kept.modulation = controller.getModulationState().getState();
    kept.pitch = controller.getPitchListState().getState();
    kept.filter = controller.getFilterListState().getState();
    kept.effects = controller.getEffectListState().getState();
    kept.amplitude = controller.getAmplitudeListState().getState();
    return vxm::DocumentReader::readLists (document, written, ownSettings, kept, subject, getFactorySampleFolder(), lists, presetFile);
}

vxm::DocumentReader::Measure VexmoreAudioProcessor::countOfTheDocument()
{
    // As a load of what the instrument saves counts it.
    std::unique_ptr<juce::XmlElement> document;
    vxm::DocumentReader::Measure written;
    vxm::DocumentReader::Lists lists;
    const auto text = qlw::ValueTreeText::toString (createDocument (nullptr), juce::XmlElement::TextFormat().singleLine());
    if (vxm::DocumentReader::parseText (text, document, written).isNotEmpty()
        || readLists (*document, written, vxm::DocumentReader::presetSubject, lists).isNotEmpty())
        jassertfalse; // what the instrument writes, it reads

    return lists.count;
}

void VexmoreAudioProcessor::installDocument (juce::XmlElement& document, vxm::DocumentReader::Lists& lists)
{
    // Everything was read and checked first, so a document we cannot use
    // leaves the instrument exactly as it was. Each list is installed as a
    // copy of its tree; the tree is let go at once, so that a large document
    // is not held twice over.
    controller.beginDocumentLoad();
    controller.requestSamples (lists.samples);
    controller.getSampleListState().replaceState (std::exchange (lists.samples, {}));

    const std::pair<juce::ValueTree*, qlw::ValueTreeWrapper*> optionalLists[] {
        { &lists.modulation, &controller.getModulationState() },
        { &lists.pitch, &controller.getPitchListState() },
        { &lists.filter, &controller.getFilterListState() },
        { &lists.effects, &controller.getEffectListState() },
        { &lists.amplitude, &controller.getAmplitudeListState() },
    };
    for (const auto& [tree, state] : optionalLists)
        if (tree->isValid())
            state->replaceState (std::exchange (*tree, {}));

    for (int i = 0; i < numMacros; ++i)
        macroNames[(size_t) i] = document.getStringAttribute (macroAttribute (i), "-");

    editPlate = document.getBoolAttribute ("edit_plate", false);
    controller.noteDocumentChanged();

    // The parameter state keeps only what is its own; the document's other root
    // attributes are written afresh each time, and must not linger in it.
    auto parameterTree = juce::ValueTree::fromXml (document);
    for (int i = 0; i < numMacros; ++i)
        parameterTree.removeProperty (macroAttribute (i), nullptr);
    for (auto* attribute : { "edit_plate", "preset_name", "preset_category", "state_dirty" })
        parameterTree.removeProperty (attribute, nullptr);
    parameters.replaceState (parameterTree);

    // A value out of its parameter's range, or between the steps of one that
    // has steps, plays as the parameter takes it. The document says so too:
    // it would otherwise keep the value as it came, save it, and play it
    // differently once read again.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (auto tree = parameters.state.getChildWithProperty ("id", ranged->paramID); tree.isValid())
                tree.setProperty ("value", ranged->convertFrom0to1 (ranged->getValue()), nullptr);

    for (auto* list : { static_cast<vxm::ListStateBase*> (&controller.getSampleListState()),
                        static_cast<vxm::ListStateBase*> (&controller.getAmplitudeListState()),
                        static_cast<vxm::ListStateBase*> (&controller.getEffectListState()),
                        static_cast<vxm::ListStateBase*> (&controller.getFilterListState()),
                        static_cast<vxm::ListStateBase*> (&controller.getPitchListState()) })
        list->rebuildRowIndex();

    controller.getDocumentBudget().reset (lists.count);
}

namespace
{
/** Runs a host call that reads or writes the document while the message
    thread stands still. A host that never opened an editor calls from a
    thread of its own, while JUCE runs the plug-in's messages and timers (list
    rebuilds, the undo snapshots) on a thread of the module's: both would work
    on the same trees at once. */
template <typename Work>
auto withMessageThreadHeld (Work&& work)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return work();

    const juce::MessageManagerLock lock;
    return work();
}
} // namespace

void VexmoreAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    withMessageThreadHeld ([this, &destData] { writeHostState (destData); });
}

void VexmoreAudioProcessor::writeHostState (juce::MemoryBlock& destData)
{
    auto document = createDocument (nullptr);
    document.root.setProperty ("preset_name", presetName, nullptr);
    document.root.setProperty ("preset_category", presetCategory, nullptr);
    document.root.setProperty ("state_dirty", stateDirty ? 1 : 0, nullptr);
    qlw::ValueTreeText::toBinaryState (document, destData);
}

void VexmoreAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreHostState (data, sizeInBytes);
}

bool VexmoreAudioProcessor::restoreHostState (const void* data, int sizeInBytes, juce::String* whyRefused)
{
    return withMessageThreadHeld ([this, data, sizeInBytes, whyRefused]
    {
        const auto loaded = loadHostState (data, sizeInBytes);
        if (whyRefused != nullptr)
            *whyRefused = lastLoadProblem;
        return loaded;
    });
}

bool VexmoreAudioProcessor::loadHostState (const void* data, int sizeInBytes)
{
    std::unique_ptr<juce::XmlElement> document;
    vxm::DocumentReader::Measure written;
    if (lastLoadProblem = vxm::DocumentReader::parseHostState (data, sizeInBytes, document, written); lastLoadProblem.isNotEmpty())
        return false;

    vxm::DocumentReader::Lists lists;
    lastLoadProblem = readLists (*document, written, vxm::DocumentReader::hostStateSubject, lists);
    if (lastLoadProblem.isNotEmpty())
        return false;

    installDocument (*document, lists);
    controller.getUndo().reset();

    presetName = document->getStringAttribute ("preset_name");
    presetCategory = document->getStringAttribute ("preset_category");
    stateDirty = document->getBoolAttribute ("state_dirty", false);

    // An open editor sets the changed mark from the undo history when the
    // history broadcasts, and the reset's broadcast arrives after this: a
    // project saved with changes would come back marked unchanged. Posted after
    // that broadcast, this puts the project's own mark back.
    if (stateDirty)
        juce::MessageManager::callAsync ([weakThis = juce::WeakReference<VexmoreAudioProcessor> (this)]
        {
            if (auto* processor = weakThis.get())
                processor->setStateDirty (true);
        });

    for (int i = 0; i < numMacros; ++i)
        macroNames[(size_t) i] = document->getStringAttribute (macroAttribute (i));
    controller.noteDocumentChanged();

    // The host has just handed over this document: nothing in it is unsaved.
    unsavedEdits.takeAsTheHosts();
    return true;
}

juce::String VexmoreAudioProcessor::getStateAsText()
{
    return textToReadBack (createDocument (nullptr));
}

juce::String VexmoreAudioProcessor::getEditedDocumentText()
{
    // Parameters reach the host by their own gestures, and automation the host
    // plays is no edit to save.
    return controller.getSnapshotText();
}

juce::String VexmoreAudioProcessor::getStateTextWithoutParameters()
{
    auto document = createDocument (nullptr);
    auto& root = document.root;
    for (int i = root.getNumChildren(); --i >= 0;)
        if (root.getChild (i).hasType ("PARAM"))
            root.removeChild (i, nullptr);

    // A sample that failed to load is no edit: its mark is taken out of the
    // copy, so the text is as if it never had one.
    for (auto row : root.getChildWithName (vxm::IDs::SampleList))
        row.removeProperty (vxm::IDs::load_error, nullptr);

    return textToReadBack (document);
}

std::vector<float> VexmoreAudioProcessor::getParameterValues() const
{
    std::vector<float> values;
    for (auto* parameter : getParameters())
        values.push_back (parameter->getValue());
    return values;
}

void VexmoreAudioProcessor::setParameterAsMusician (int index, float normalisedValue)
{
    auto* parameter = getParameters()[index];

    // Undo never moves the master gain: it belongs to the listener, as in a
    // preset load.
    if (parameter == nullptr || parameter == parameters.getParameter ("gain"))
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalisedValue);
    parameter->endChangeGesture();
}

bool VexmoreAudioProcessor::loadPresetText (const juce::String& text, bool resetUndo)
{
    std::unique_ptr<juce::XmlElement> document;
    vxm::DocumentReader::Measure written;
    if (lastLoadProblem = vxm::DocumentReader::parseText (text, document, written); lastLoadProblem.isNotEmpty())
        return false;

    return loadPresetDocument (*document, written, resetUndo);
}

bool VexmoreAudioProcessor::loadPresetDocument (juce::XmlElement& document, const vxm::DocumentReader::Measure& written, bool resetUndo,
                                                const juce::String& subject, const juce::File& presetFile)
{
    vxm::DocumentReader::Lists lists;
    lastLoadProblem = readLists (document, written, subject, lists, presetFile);
    if (lastLoadProblem.isNotEmpty())
        return false;

    player.resetPlayback();
    controller.closeEditor();
    controller.clearSelection();

    // The master gain belongs to the listener, not to the preset. The parameter
    // state takes a value from any element carrying the id, and resets a
    // parameter the document leaves out, so the document gets exactly one
    // gain element, holding the gain as it is now.
    if (auto* gain = parameters.getParameter ("gain"))
    {
        juce::XmlElement* kept = nullptr;
        juce::Array<juce::XmlElement*> others;
        for (auto* child : document.getChildIterator())
        {
            if (child->getStringAttribute ("id") != "gain" || vxm::DocumentReader::isListElement (*child))
                continue;

            if (kept == nullptr && child->hasTagName ("PARAM"))
                kept = child;
            else
                others.add (child);
        }

        for (auto* child : others)
            document.removeChildElement (child, true);

        if (kept == nullptr)
        {
            kept = document.createNewChildElement ("PARAM");
            kept->setAttribute ("id", "gain");
        }

        kept->setAttribute ("value", gain->convertFrom0to1 (gain->getValue()));
    }

    installDocument (document, lists);

    if (resetUndo)
        controller.getUndo().reset();

    return true;
}

bool VexmoreAudioProcessor::loadPresetFile (const juce::File& file)
{
    if (! loadListedPreset (file))
        return false;

    lastPresetFolder = file.getParentDirectory().getParentDirectory();
    setPresetName (file.getFileNameWithoutExtension());
    presetCategory = "User";
    stateDirty = false;
    return true;
}

bool VexmoreAudioProcessor::loadListedPreset (const juce::File& file)
{
    std::unique_ptr<juce::XmlElement> document;
    vxm::DocumentReader::Measure written;
    if (lastLoadProblem = vxm::DocumentReader::parseFile (file, document, written); lastLoadProblem.isNotEmpty())
        return false;

    return loadPresetDocument (*document, written, true, vxm::DocumentReader::presetSubject, file);
}

void VexmoreAudioProcessor::restoreStateText (const juce::String& text)
{
    // A refused step keeps its reason where every route's goes, for the
    // editor that asked for it to show.
    std::unique_ptr<juce::XmlElement> document;
    vxm::DocumentReader::Measure written;
    if (lastLoadProblem = vxm::DocumentReader::parseText (text, document, written, vxm::DocumentReader::undoStepSubject);
        lastLoadProblem.isNotEmpty())
        return;

    // The loader resets a parameter the text leaves out; the undo history
    // leaves out those it does not mean to move, so they keep their values.
    // Each is counted as if the text held it.
    auto current = parameters.copyState().createXml();
    for (auto* parameter : current->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = parameter->getStringAttribute ("id");
        bool named = false;
        for (auto* stored : document->getChildWithTagNameIterator ("PARAM"))
            named = named || stored->getStringAttribute ("id") == id;

        if (! named)
        {
            written += qlw::ValueTreeText::measure (juce::ValueTree::fromXml (*parameter));
            document->addChildElement (new juce::XmlElement (*parameter));
        }
    }

    loadPresetDocument (*document, written, false, vxm::DocumentReader::undoStepSubject);
}

bool VexmoreAudioProcessor::savePreset (juce::File& file, bool withSamples)
{
    lastSaveProblem = {};
    const auto sampleList = controller.getSampleListState().getState();
    std::optional<BundleNames> bundle;
    if (withSamples)
        bundle.emplace (sampleList);
    const auto document = createDocument (bundle.has_value() ? &*bundle : nullptr);

    // The document's count keeps what it writes within what a document may
    // hold (DocumentBudget), but a bundle names its samples anew: written
    // only when it would load again, by what the writer counted as it wrote.
    juce::XmlElement::TextFormat laidOut;
    laidOut.customHeader = presetHeader;
    qlw::ValueTreeText::Measure written;
    const auto text = textToReadBack (document, laidOut, &written);
    auto problem = vxm::DocumentLimits::describe (vxm::DocumentLimits::check (written), "it");
    if (bundle.has_value())
        for (const auto& row : document.root.getChildWithName (vxm::IDs::SampleList))
            if (const auto bytes = (juce::int64) row[vxm::IDs::filename].toString().getNumBytesAsUTF8();
                problem.isEmpty() && bytes > vxm::DocumentLimits::pathBytes)
                problem = vxm::DocumentLimits::describeLongPath (bytes, "it", false);

    if (problem.isNotEmpty())
    {
        lastSaveProblem = "The preset was not saved, as it could not be loaded again: " + problem;
        return false;
    }

    if (withSamples)
    {
        const auto name = file.getFileNameWithoutExtension();
        const auto bundleFolder = file.getParentDirectory().getChildFile (name + ".vxmpreset");
        const auto samplesFolder = bundleFolder.getChildFile ("samples");
        if (! samplesFolder.createDirectory())
            return false;

        // Each copy sweeps the folder it writes into; an export that copies
        // nothing must still leave no part of an earlier, killed one.
        qlw::AtomicFile::removeAbandonedTemporaries (samplesFolder);

        file = bundleFolder.getChildFile (name).withFileExtension ("xml");

        for (const auto& [path, bundleName] : bundle->names)
        {
            // A bundle is made to be shared: it carries only what the document
            // plays. A row that names a pipe, a device, a missing file or one
            // that is no sound stays a row whose sample is missing.
            if (! isPlayableSample (sampleList, path))
                continue;

            // A copy goes in beside the sample an earlier export left and
            // replaces it only once complete, so the bundle is never left
            // with a part of a sample its document names.
            if (qlw::AtomicFile::copy (juce::File (path), samplesFolder.getChildFile (bundleName)).failed())
                return false;
        }
    }

    // The document goes last: a bundle's document only ever names samples already in place.
    return qlw::AtomicFile::writeText (file, text).wasOk();
}

//==============================================================================
double VexmoreAudioProcessor::getHostSampleRate() const
{
    return getSampleRate();
}

double VexmoreAudioProcessor::getTickLengthSamples() const
{
    return player.getTickLengthSamples();
}

std::vector<vxm::NotePosition> VexmoreAudioProcessor::getPlayingNotes()
{
    return player.getNotePositions();
}

juce::Colour VexmoreAudioProcessor::getSkinColour (const juce::String& key) const
{
    juce::SharedResourcePointer<LayoutStore> store;
    return store->getColour (key);
}

//==============================================================================
void VexmoreAudioProcessor::loadSkinLayout (const juce::String& name)
{
    juce::SharedResourcePointer<LayoutStore> store;
    const auto file = skinLayoutFile (name);
    // A skin without a layout, or with one too large to read, gets the built-in one.
    if (! store->loadFromFile (file))
        store->loadFromText (juce::String::fromUTF8 (BinaryData::layout_data, BinaryData::layout_dataSize));
}

void VexmoreAudioProcessor::loadSkin (const juce::String& name)
{
    skinName = name;

    // A skin folder removed since it was chosen must not leave every open
    // editor without a layout: fall back to the built-in one.
    loadSkinLayout (skinName);

    if (auto* editor = dynamic_cast<VexmoreEditor*> (getActiveEditor()))
        editor->refreshSkin();
}

juce::File VexmoreAudioProcessor::getDefaultSkinFile() const
{
    return qlw::Utils::getProductDataFolder().getChildFile ("DefaultSkin");
}

juce::File VexmoreAudioProcessor::getDefaultSizeFile() const
{
    return qlw::Utils::getProductDataFolder().getChildFile ("DefaultSize");
}

void VexmoreAudioProcessor::saveDefaultSkin() const
{
    auto file = getDefaultSkinFile();
    file.getParentDirectory().createDirectory();
    qlw::AtomicFile::writeText (file, skinName);
}

juce::String VexmoreAudioProcessor::getMacroName (int index) const
{
    if (! juce::isPositiveAndBelow (index, numMacros))
        return {};

    return macroNames[(size_t) index];
}

void VexmoreAudioProcessor::setMacroName (int index, const juce::String& newName)
{
    const auto name = newName.substring (0, macroNameCharacters);

    if (juce::isPositiveAndBelow (index, numMacros) && macroNames[(size_t) index] != name)
    {
        macroNames[(size_t) index] = name;
        controller.noteDocumentChanged();
        unsavedEdits.documentChanged();
    }
}

void VexmoreAudioProcessor::toggleEditPlate()
{
    editPlate = ! editPlate;
    controller.noteDocumentChanged();
    unsavedEdits.documentChanged();
    changeBroadcaster.sendChangeMessage();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VexmoreAudioProcessor();
}

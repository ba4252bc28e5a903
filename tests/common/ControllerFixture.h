#pragma once

// A Controller inside a small stand-in for the plug-in: the host side keeps the
// view, the plate flag, the host rate and tick length, serves skin colours from
// the embedded default layout, and writes and reloads the document text the
// way the preset-text loader does. Used by the controller tests.

#include "model/Controller.h"
#include "plugin/VexmoreShared.h"
#include "qlw/layout/LayoutHelper.h"
#include "tests/common/MessageLoop.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <set>

namespace vxmtest
{
struct BroadcastCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    /** Broadcasts delivered since the last call. */
    int take()
    {
        runPendingMessages();
        return std::exchange (count, 0);
    }

    int count = 0;
};

class TestHost : public vxm::ControllerHost
{
public:
    TestHost() { layout.parse (juce::String::fromUTF8 (BinaryData::layout_data, BinaryData::layout_dataSize)); }

    juce::String getStateAsText() override
    {
        juce::XmlElement root ("vexmore");
        root.setAttribute ("preset_name", "Init");
        root.addChildElement (controller->getSampleListState().createXml().release());
        root.addChildElement (controller->getModulationState().createXml().release());
        root.addChildElement (controller->getPitchListState().createXml().release());
        root.addChildElement (controller->getFilterListState().createXml().release());
        root.addChildElement (controller->getEffectListState().createXml().release());
        root.addChildElement (controller->getAmplitudeListState().createXml().release());
        return root.toString();
    }

    // Like the preset-text loader: close the editors, clear the selection,
    // request the samples, then replace each list and rebuild the id maps.
    void restoreStateText (const juce::String& text) override
    {
        ++restores;
        auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);

        controller->closeEditor();
        controller->clearSelection();

        if (auto* samples = xml->getChildByName (vxm::IDs::SampleList))
        {
            const auto tree = juce::ValueTree::fromXml (*samples);
            controller->requestSamples (tree);
            controller->getSampleListState().replaceState (tree);
        }

        const std::pair<vxm::ListStateBase*, juce::Identifier> lists[] = {
            { &controller->getPitchListState(), vxm::IDs::PitchList },
            { &controller->getFilterListState(), vxm::IDs::FilterList },
            { &controller->getEffectListState(), vxm::IDs::EffectList },
            { &controller->getAmplitudeListState(), vxm::IDs::AmplitudeList },
        };

        for (const auto& [state, name] : lists)
            if (auto* list = xml->getChildByName (name))
                state->replaceState (juce::ValueTree::fromXml (*list));

        if (auto* modulation = xml->getChildByName (vxm::IDs::Modulation))
            controller->getModulationState().replaceState (juce::ValueTree::fromXml (*modulation));

        controller->getSampleListState().rebuildRowIndex();

        for (const auto& entry : lists)
            entry.first->rebuildRowIndex();
    }

    bool isEditingPlate() const override { return editPlate; }
    float getUiScale() const override { return 0.666f; }
    juce::String getSkinName() const override { return "Default"; }
    int getCurrentView() const override { return currentView.load(); }
    void setCurrentView (int view) override { currentView.store (view); }
    double getHostSampleRate() const override { return hostSampleRate; }
    double getTickLengthSamples() const override { return tickLength; }
    juce::Colour getSkinColour (const juce::String& key) const override { return layout.getColour (key); }

    vxm::Controller* controller = nullptr;
    bool editPlate = false;
    std::atomic<int> currentView { 0 };
    double hostSampleRate = 44100.0;
    double tickLength = 1378.125; // 120 BPM at 44.1 kHz
    int restores = 0;
    qlw::LayoutHelper layout;
};

/** A host with its Controller. The snapshot timer is stopped: tests tick it by hand. */
struct ControllerRig
{
    ControllerRig()
    {
        host.controller = &controller;
        controller.getUndo().stopTimer();
    }

    TestHost host;
    vxm::Controller controller { &host };
    juce::SharedResourcePointer<vxm::SampleCache> cache;

    /** Waits until every requested file has loaded or failed and the
        Controller has seen the cache's last broadcast. */
    bool waitForSamples()
    {
        const bool done = waitFor ([this] { return ! cache->isLoading(); });
        runPendingMessages();
        return done;
    }
};

/** The rows of a list whose property holds the value, as positions. */
inline std::set<int> rowsWith (vxm::ListStateBase& list, const juce::Identifier& property, const juce::var& value)
{
    std::set<int> rows;

    for (int i = 0; i < list.getNumRows(); ++i)
        if (list.getState().getChild (i).getProperty (property) == value)
            rows.insert (i);

    return rows;
}

} // namespace vxmtest

#include "qlw/utility/ValueTreeWrapper.h"
#include "tests/common/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
[[maybe_unused]] const auto messageLoop = vxmtest::runTestsOnMessageLoop (__FILE__);

// Lets every pending change message arrive.
void deliverPendingMessages()
{
    vxmtest::runPendingMessages();
}

struct CountingListener : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    int calls = 0;
};

const juce::Identifier listType { "AmplitudeList" };
const juce::Identifier rowType { "Row" };
const juce::Identifier rowId { "row_id" };
const juce::Identifier gain { "gain" };
const juce::Identifier followRule { "follow_rule" };
const juce::Identifier stepChoice { "step_choice" };

juce::ValueTree makeList (std::initializer_list<float> gains)
{
    juce::ValueTree list { listType };
    list.setProperty (followRule, 0, nullptr);
    int id = 50;

    for (auto g : gains)
    {
        juce::ValueTree row { rowType };
        row.setProperty (rowId, id, nullptr);
        row.setProperty (gain, g, nullptr);
        list.appendChild (row, nullptr);
        id += 51;
    }

    return list;
}

// The Controller keeps its own handle to each tree; the wrapper shares it.
struct WrapperTest : ::testing::Test
{
    WrapperTest()
    {
        wrapper.addChangeListener (&listener);
        deliverPendingMessages();
    }

    ~WrapperTest() override { wrapper.removeChangeListener (&listener); }

    juce::UndoManager undo;
    juce::ValueTree tree = makeList ({ -6.0f, 0.0f, 3.0f });
    qlw::ValueTreeWrapper wrapper { tree, &undo };
    CountingListener listener;
};
} // namespace

TEST_F (WrapperTest, EditsInsideTheRowsSendNothing)
{
    struct Case
    {
        const char* what;
        std::function<void (juce::ValueTree&, juce::UndoManager*)> edit;
    };

    const std::vector<Case> cases {
        { "row property, through the undo manager", [] (auto& t, auto* um) { t.getChild (1).setProperty (gain, 2.5f, um); } },
        { "row property, without undo", [] (auto& t, auto*) { t.getChild (0).setProperty (gain, 1.0f, nullptr); } },
        { "row property removed", [] (auto& t, auto* um) { t.getChild (2).removeProperty (gain, um); } },
        { "row added", [] (auto& t, auto* um) { t.appendChild (juce::ValueTree { rowType }, um); } },
        { "row removed", [] (auto& t, auto* um) { t.removeChild (0, um); } },
        { "row moved", [] (auto& t, auto* um) { t.moveChild (0, 1, um); } },
        { "property of a grandchild", [] (auto& t, auto* um) {
              juce::ValueTree inner { "Inner" };
              t.getChild (0).appendChild (inner, um);
              deliverPendingMessages();
              inner.setProperty (gain, 9, um);
          } },
    };

    for (const auto& c : cases)
    {
        listener.calls = 0;
        c.edit (tree, &undo);
        deliverPendingMessages();
        EXPECT_EQ (listener.calls, 0) << c.what;
    }
}

TEST_F (WrapperTest, TopNodePropertyChangeSendsOneBroadcast)
{
    tree.setProperty (followRule, 3, &undo);
    deliverPendingMessages();
    EXPECT_EQ (listener.calls, 1);

    // Through the wrapper's own handle, and a property the node did not have yet.
    wrapper.getState().setProperty (stepChoice, 101, &undo);
    deliverPendingMessages();
    EXPECT_EQ (listener.calls, 2);

    // Setting the value it already holds is no change.
    tree.setProperty (followRule, 3, &undo);
    deliverPendingMessages();
    EXPECT_EQ (listener.calls, 2);

    tree.removeProperty (stepChoice, &undo);
    deliverPendingMessages();
    EXPECT_EQ (listener.calls, 3);
}

TEST_F (WrapperTest, SeveralEditsInOneTurnCoalescePerListener)
{
    CountingListener second;
    wrapper.addChangeListener (&second);

    tree.setProperty (followRule, 1, &undo);
    tree.setProperty (followRule, 2, &undo);
    tree.setProperty (stepChoice, 50, &undo);
    wrapper.replaceState (makeList ({ 1.0f }));
    wrapper.sendChangeMessage(); // what a row setter does after its edit

    deliverPendingMessages();
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (second.calls, 1);

    // The next turn is a new broadcast.
    tree.setProperty (followRule, 4, &undo);
    deliverPendingMessages();
    EXPECT_EQ (listener.calls, 2);
    EXPECT_EQ (second.calls, 2);

    wrapper.removeChangeListener (&second);
}

TEST_F (WrapperTest, ReplaceStateWithIdenticalContentBroadcastsOnceAndKeepsHandles)
{
    const auto before = tree.toXmlString();
    auto firstRow = tree.getChild (0);

    // Someone else listening to the tree itself, as a view would.
    struct TreeWatcher : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
        int changes = 0;
    } watcher;
    auto viewHandle = tree;
    viewHandle.addListener (&watcher);

    wrapper.replaceState (tree.createCopy());
    deliverPendingMessages();

    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (tree.toXmlString(), before);
    EXPECT_TRUE (wrapper.getState() == tree);
    EXPECT_TRUE (viewHandle == tree);

    // The old rows were replaced by copies: the tree is still the one everyone holds.
    EXPECT_FALSE (firstRow.getParent().isValid());
    EXPECT_EQ (tree.getNumChildren(), 3);

    // Handles and listeners still work after the replacement.
    viewHandle.setProperty (followRule, 5, &undo);
    deliverPendingMessages();
    EXPECT_EQ (listener.calls, 2);
    EXPECT_EQ ((int) wrapper.getState()[followRule], 5);
    EXPECT_GE (watcher.changes, 1);

    viewHandle.removeListener (&watcher);
}

TEST_F (WrapperTest, ReplaceStateCopiesContentThroughTheUndoManager)
{
    auto source = makeList ({ 12.0f, -3.0f });
    source.setProperty (followRule, 4, nullptr);
    source.setProperty (stepChoice, 101, nullptr);
    tree.setProperty ("only_in_old", true, nullptr);

    undo.beginNewTransaction();
    wrapper.replaceState (source);
    deliverPendingMessages();

    EXPECT_EQ (listener.calls, 1);
    EXPECT_TRUE (tree.isEquivalentTo (source));
    EXPECT_FALSE (tree.hasProperty ("only_in_old"));

    // Copies, not the source's own nodes: editing the source later changes nothing here.
    source.getChild (0).setProperty (gain, 99.0f, nullptr);
    EXPECT_EQ ((float) tree.getChild (0)[gain], 12.0f);

    ASSERT_TRUE (undo.canUndo());
    undo.undo();
    EXPECT_EQ (tree.getNumChildren(), 3);
    EXPECT_EQ ((float) tree.getChild (2)[gain], 3.0f);
}

TEST_F (WrapperTest, AHandedOverTreeGivesItsRowsButNeverTakesRowsSomeoneHolds)
{
    const auto expected = makeList ({ 12.0f, -3.0f }).setProperty (stepChoice, 101, nullptr);

    // Held by no one else: the same content as a copy would give, and one broadcast.
    auto fresh = expected.createCopy();
    wrapper.replaceState (std::move (fresh));
    deliverPendingMessages();
    EXPECT_TRUE (tree.isEquivalentTo (expected));
    EXPECT_EQ (listener.calls, 1);

    // A tree someone else holds keeps its rows.
    auto shared = makeList ({ 1.0f, 2.0f, 3.0f });
    const auto otherHolder = shared;
    wrapper.replaceState (std::move (shared));
    EXPECT_TRUE (tree.isEquivalentTo (otherHolder));
    EXPECT_EQ (otherHolder.getNumChildren(), 3);

    // So does a tree one of whose rows someone holds.
    auto withHeldRow = makeList ({ 7.0f, 8.0f });
    const auto heldRow = withHeldRow.getChild (1);
    wrapper.replaceState (std::move (withHeldRow));
    EXPECT_EQ (tree.getNumChildren(), 2);
    EXPECT_TRUE (heldRow.getParent().isValid());
    EXPECT_FALSE (heldRow.getParent() == tree);

    // Through the undo manager as ever.
    undo.beginNewTransaction();
    wrapper.replaceState (makeList ({ 5.0f }));
    ASSERT_TRUE (undo.canUndo());
    undo.undo();
    EXPECT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ ((float) tree.getChild (1)[gain], 8.0f);
}

TEST_F (WrapperTest, ReplaceStateRefusesWhatWouldLoseTheRows)
{
    const auto before = tree.toXmlString();

    // An invalid tree (a list missing from a document) leaves the list as it was.
    wrapper.replaceState (juce::ValueTree {});
    deliverPendingMessages();
    EXPECT_EQ (tree.toXmlString(), before);
    EXPECT_EQ (listener.calls, 0);

    // Its own tree as the source is identical content: rows kept, one broadcast.
    wrapper.replaceState (tree);
    deliverPendingMessages();
    EXPECT_EQ (tree.toXmlString(), before);
    EXPECT_EQ (listener.calls, 1);
}

TEST_F (WrapperTest, AddListenerAndNotifyCallsBackOnceEvenWhenNothingChanged)
{
    CountingListener late;
    wrapper.addListenerAndNotify (&late);
    wrapper.addListenerAndNotify (&late);
    deliverPendingMessages();

    EXPECT_EQ (late.calls, 1);
    EXPECT_EQ (listener.calls, 1); // every listener hears the broadcast

    // Registered once: one later change, one callback.
    tree.setProperty (followRule, 2, &undo);
    deliverPendingMessages();
    EXPECT_EQ (late.calls, 2);

    wrapper.removeChangeListener (&late);
    tree.setProperty (followRule, 3, &undo);
    deliverPendingMessages();
    EXPECT_EQ (late.calls, 2);
}

TEST_F (WrapperTest, SetStateFollowsTheNewTreeOnly)
{
    auto other = makeList ({ 0.5f });
    wrapper.setState (other);
    deliverPendingMessages();
    EXPECT_EQ (listener.calls, 1);
    EXPECT_TRUE (wrapper.getState() == other);

    tree.setProperty (followRule, 1, &undo);
    deliverPendingMessages();
    EXPECT_EQ (listener.calls, 1);

    other.setProperty (followRule, 1, &undo);
    deliverPendingMessages();
    EXPECT_EQ (listener.calls, 2);
}

TEST_F (WrapperTest, CopiesAndXmlReflectTheTree)
{
    auto copy = wrapper.copyState();
    EXPECT_TRUE (copy.isEquivalentTo (tree));
    copy.getChild (0).setProperty (gain, 42.0f, nullptr);
    EXPECT_EQ ((float) tree.getChild (0)[gain], -6.0f);

    auto xml = wrapper.createXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("AmplitudeList"));
    EXPECT_EQ (xml->getNumChildElements(), 3);
    EXPECT_TRUE (juce::ValueTree::fromXml (wrapper.toXmlString()).isEquivalentTo (tree));
}

TEST (ValueTreeWrapper, InvalidTreeGivesNoXml)
{
    qlw::ValueTreeWrapper wrapper { {}, nullptr };
    EXPECT_EQ (wrapper.createXml(), nullptr);
    EXPECT_FALSE (wrapper.copyState().isValid());
}

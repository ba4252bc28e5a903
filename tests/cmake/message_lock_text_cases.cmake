# The cases of the check of JUCE's MessageManager::Lock text (juce_replaced_text_test.cmake).

set(module juce_events)
set(replacement juce_events_message_lock.cpp)
set(unit juce_events.cpp)
set(source messages/juce_MessageManager.cpp)
set(header messages/juce_MessageManager.h)
set(files ${unit} ${source} ${header})
set(changed ${source})

set(case_names unchanged exit_changed callback_changed member_added member_renamed
    unit_reads_elsewhere lock_moved)
set(unchanged_file "${source}")
set(unchanged_from "")
# JUCE's own fix of the hand-over, or any other edit of the functions replaced.
set(exit_changed_file "${source}")
set(exit_changed_from "            blockingMessage->releaseEvent.signal();\n            blockingMessage = nullptr;\n        }\n    }\n}")
set(exit_changed_to "            blockingMessage->stopWaiting();\n            blockingMessage = nullptr;\n        }\n    }\n}")
set(callback_changed_file "${source}")
set(callback_changed_from "    lockGained.set (1);\n    abort();")
set(callback_changed_to "    abort();\n    lockGained.set (1);")
set(member_added_file "${header}")
set(member_added_from "mutable Atomic<int> abortWait, lockGained;")
set(member_added_to "mutable Atomic<int> abortWait, lockGained;\n        mutable std::mutex mutex;")
set(member_renamed_file "${header}")
set(member_renamed_from "WaitableEvent lockedEvent;")
set(member_renamed_to "std::condition_variable condvar;")
set(unit_reads_elsewhere_file "${unit}")
set(unit_reads_elsewhere_from "#include \"messages/juce_MessageManager.cpp\"")
set(unit_reads_elsewhere_to "#include \"messages/juce_MessageManagerLock.cpp\"")
set(lock_moved_file "${source}")
set(lock_moved_from "struct MessageManager::Lock::BlockingMessage")
set(lock_moved_to "struct MessageManager::BlockingMessage")

set(absent "struct MessageManager::Lock::BlockingMessage" "MessageManager::Lock::tryAcquire"
    "MessageManager::Lock::exit" "MessageManager::Lock::abort")
set(present "MessageManager::MessageManager()" "bool MessageManager::currentThreadHasLockedMessageManager"
    "MessageManagerLock::MessageManagerLock (Thread* threadToCheck)" "void JUCE_CALLTYPE shutdownJuce_GUI()")

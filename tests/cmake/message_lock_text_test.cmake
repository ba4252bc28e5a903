# The configure-time check of JUCE's MessageManager::Lock text, run on copies of
# JUCE's events files with one expected text changed in each: every change must
# stop the check, and the unchanged copy must pass it and come out without the
# lock's functions and with everything else.
#
# cmake -DVEXMORE_JUCE_EVENTS_DIR=<juce_events> -DCHECK_SCRIPT=<script>
#       -DWORK_DIR=<scratch folder> -P <this file>

set(unit juce_events.cpp)
set(source messages/juce_MessageManager.cpp)
set(header messages/juce_MessageManager.h)

# name | file | text | replacement ("" leaves the copy as it is)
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

set(failures 0)
foreach(name IN LISTS case_names)
    set(copy ${WORK_DIR}/${name})
    file(REMOVE_RECURSE ${copy})
    file(MAKE_DIRECTORY ${copy}/juce_events/messages)
    foreach(file IN ITEMS ${unit} ${source} ${header})
        file(COPY_FILE ${VEXMORE_JUCE_EVENTS_DIR}/${file} ${copy}/juce_events/${file})
    endforeach()

    set(expect_pass TRUE)
    if(NOT "${${name}_from}" STREQUAL "")
        set(expect_pass FALSE)
        file(READ ${copy}/juce_events/${${name}_file} text)
        string(FIND "${text}" "${${name}_from}" at)
        if(at EQUAL -1)
            message(SEND_ERROR "${name}: JUCE's files no longer hold the text this case changes")
            math(EXPR failures "${failures} + 1")
            continue()
        endif()
        string(REPLACE "${${name}_from}" "${${name}_to}" text "${text}")
        file(WRITE ${copy}/juce_events/${${name}_file} "${text}")
    endif()

    execute_process(COMMAND ${CMAKE_COMMAND} -DVEXMORE_JUCE_EVENTS_DIR=${copy}/juce_events
        -DVEXMORE_JUCE_EVENTS_COPY=${copy}/without_lock -P ${CHECK_SCRIPT}
        RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
    if(expect_pass AND NOT result EQUAL 0)
        message(SEND_ERROR "${name}: the check refused JUCE's files as they ship:\n${errors}")
        math(EXPR failures "${failures} + 1")
    elseif(NOT expect_pass AND result EQUAL 0)
        message(SEND_ERROR "${name}: the check let through a lock whose text the replacement was not written against")
        math(EXPR failures "${failures} + 1")
    elseif(expect_pass)
        # The copy keeps everything but the lock's functions.
        file(READ ${copy}/without_lock/${source} kept)
        foreach(absent IN ITEMS "struct MessageManager::Lock::BlockingMessage" "MessageManager::Lock::tryAcquire"
                                "MessageManager::Lock::exit" "MessageManager::Lock::abort")
            string(FIND "${kept}" "${absent}" at)
            if(NOT at EQUAL -1)
                message(SEND_ERROR "${name}: the copy still defines ${absent}")
                math(EXPR failures "${failures} + 1")
            endif()
        endforeach()
        foreach(present IN ITEMS "MessageManager::MessageManager()" "bool MessageManager::currentThreadHasLockedMessageManager"
                                 "MessageManagerLock::MessageManagerLock (Thread* threadToCheck)" "void JUCE_CALLTYPE shutdownJuce_GUI()")
            string(FIND "${kept}" "${present}" at)
            if(at EQUAL -1)
                message(SEND_ERROR "${name}: the copy lost ${present}")
                math(EXPR failures "${failures} + 1")
            endif()
        endforeach()
        file(READ ${copy}/without_lock/${unit} kept_unit)
        file(READ ${copy}/juce_events/${unit} shipped_unit)
        if(NOT kept_unit STREQUAL shipped_unit)
            message(SEND_ERROR "${name}: the copy of juce_events.cpp differs from JUCE's")
            math(EXPR failures "${failures} + 1")
        endif()
    endif()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} case(s) failed")
endif()

# JUCE's events module is compiled from cmake/juce_events_message_lock.cpp, which
# brings its own MessageManager::Lock functions (see the unit for why). It reads
# JUCE's unit from a copy made here, whose messages/juce_MessageManager.cpp
# lacks the lock's functions; every other file is read from JUCE's folder.
#
# Those functions were written against JUCE's text of them and the members the
# header declares. A JUCE whose text differs (a fix of its own, a new member)
# would still build, with our functions in place of its own, so the text is
# checked here, byte for byte, and any change stops the configure step.
#
# Also a script: cmake -DVEXMORE_JUCE_EVENTS_DIR=<juce_events> -DVEXMORE_JUCE_EVENTS_COPY=<folder> -P <this file>

# The SHA-256 of JUCE 7.0.5's text from "struct MessageManager::Lock::BlockingMessage"
# up to the line of equals signs before MessageManagerLock's constructor.
set(VEXMORE_JUCE_LOCK_TEXT_SHA256 9d19b6930cbf2ae38ada7808eacade259c3d6837cfbc087073ebdbed681fe9de)

function(vexmore_juce_lock_changed events_dir what)
    message(FATAL_ERROR "JUCE's MessageManager::Lock has changed: ${what} "
        "Review cmake/juce_events_message_lock.cpp against ${events_dir}/messages/juce_MessageManager.cpp "
        "(a JUCE that fixes the lock's hand-over itself needs no replacement), then this check's text.")
endfunction()

# vexmore_copy_juce_events_without_lock(<juce_events folder> <copy folder>)
# Writes <copy folder>/juce_events.cpp and messages/juce_MessageManager.cpp.
function(vexmore_copy_juce_events_without_lock events_dir copy_dir)
    set(unit ${events_dir}/juce_events.cpp)
    set(source ${events_dir}/messages/juce_MessageManager.cpp)
    set(header ${events_dir}/messages/juce_MessageManager.h)
    foreach(file IN ITEMS ${unit} ${source} ${header})
        if(NOT EXISTS ${file})
            vexmore_juce_lock_changed(${events_dir} "${file} is missing.")
        endif()
        # A JUCE update re-runs the check.
        if(NOT CMAKE_SCRIPT_MODE_FILE)
            set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
        endif()
    endforeach()

    file(READ ${unit} unit_text)
    string(FIND "${unit_text}" "#include \"messages/juce_MessageManager.cpp\"" at)
    if(at EQUAL -1)
        vexmore_juce_lock_changed(${events_dir} "juce_events.cpp no longer reads messages/juce_MessageManager.cpp by that name.")
    endif()

    file(READ ${header} header_text)
    string(REGEX MATCH "struct BlockingMessage;[^}]*mutable ReferenceCountedObjectPtr<BlockingMessage> blockingMessage;[ \n]*WaitableEvent lockedEvent;[ \n]*mutable Atomic<int> abortWait, lockGained;[ \n]*};"
        members "${header_text}")
    if(NOT members)
        vexmore_juce_lock_changed(${events_dir} "the header no longer declares the lock's members as blockingMessage, lockedEvent, abortWait and lockGained alone.")
    endif()

    file(READ ${source} source_text)
    string(FIND "${source_text}" "struct MessageManager::Lock::BlockingMessage" begin)
    string(FIND "${source_text}" "//==============================================================================\nMessageManagerLock::MessageManagerLock (" end)
    if(begin EQUAL -1 OR end EQUAL -1 OR end LESS begin)
        vexmore_juce_lock_changed(${events_dir} "juce_MessageManager.cpp no longer holds the BlockingMessage and the lock's functions before MessageManagerLock's.")
    endif()
    math(EXPR length "${end} - ${begin}")
    string(SUBSTRING "${source_text}" ${begin} ${length} lock_text)
    string(SHA256 lock_hash "${lock_text}")
    if(NOT lock_hash STREQUAL VEXMORE_JUCE_LOCK_TEXT_SHA256)
        vexmore_juce_lock_changed(${events_dir} "the text of the lock's functions in juce_MessageManager.cpp is not the text the replacement was written against.")
    endif()

    string(SUBSTRING "${source_text}" 0 ${begin} before)
    string(SUBSTRING "${source_text}" ${end} -1 after)
    set(copy_text "${before}// MessageManager::Lock's functions: cmake/juce_events_message_lock.cpp.\n\n${after}")

    # Written only when it differs, so a configure step alone rebuilds nothing.
    foreach(pair IN ITEMS "juce_events.cpp|unit_text" "messages/juce_MessageManager.cpp|copy_text")
        string(REPLACE "|" ";" pair "${pair}")
        list(GET pair 0 name)
        list(GET pair 1 variable)
        set(old_text)
        if(EXISTS ${copy_dir}/${name})
            file(READ ${copy_dir}/${name} old_text)
        endif()
        if(NOT "${old_text}" STREQUAL "${${variable}}")
            file(WRITE ${copy_dir}/${name} "${${variable}}")
        endif()
    endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    vexmore_copy_juce_events_without_lock(${VEXMORE_JUCE_EVENTS_DIR} ${VEXMORE_JUCE_EVENTS_COPY})
endif()

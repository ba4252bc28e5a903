# A few of JUCE's functions are compiled from units of our own, each in place of
# its module's unit (see each unit for why). The unit includes JUCE's, read from
# a copy made here whose one source lacks the functions replaced; every other
# file of the module is read from JUCE's folder.
#
# Each replacement was written against JUCE's text of what it replaces. A JUCE
# whose text differs (a fix of its own, a function added beside them) would
# still build, with ours in place of its own, so the text is checked here, byte
# for byte, and any change stops the configure step. The replacements, and the
# text each was written against, are listed in vexmore_copy_juce_unit_for.
#
# Also a script that runs one replacement's check alone:
# cmake -DVEXMORE_JUCE_REPLACEMENT=<our unit> -DVEXMORE_JUCE_MODULE_DIR=<JUCE's module folder>
#       -DVEXMORE_JUCE_COPY_DIR=<folder> -P <this file>

# Stops the configure step, inside vexmore_copy_juce_unit_without.
macro(vexmore_juce_text_changed what)
    message(FATAL_ERROR "JUCE's text that cmake/${replacement_name} replaces has changed: ${what} "
        "Review the replacement against ${source} (a JUCE that makes the change itself needs none), "
        "then the text the check expects.")
endmacro()

# vexmore_copy_juce_unit_without(MODULE_DIR <JUCE's module folder> COPY_DIR <folder>
#     REPLACEMENT <our unit> SOURCE <JUCE's file, below the module's folder>
#     BEGIN <text> END <text> SHA256 <hash of the source's text from BEGIN up to END>
#     [HEADER <JUCE's header, below the module's folder> DECLARING <regular expression>])
# Writes <COPY_DIR>/<module>.cpp, JUCE's unit as it is, and <COPY_DIR>/<SOURCE>
# without that text. HEADER checks that the header declares what the
# replacement uses as it did, where a change there would not fail its compile
# (a member added, which the replacement would leave unset).
function(vexmore_copy_juce_unit_without)
    cmake_parse_arguments(PARSE_ARGV 0 arg ""
        "MODULE_DIR;COPY_DIR;REPLACEMENT;SOURCE;BEGIN;END;SHA256;HEADER;DECLARING" "")
    get_filename_component(module ${arg_MODULE_DIR} NAME)
    set(unit ${arg_MODULE_DIR}/${module}.cpp)
    set(source ${arg_MODULE_DIR}/${arg_SOURCE})

    get_filename_component(replacement_name ${arg_REPLACEMENT} NAME)
    set(header)
    if(arg_HEADER)
        set(header ${arg_MODULE_DIR}/${arg_HEADER})
    endif()
    foreach(file IN ITEMS ${unit} ${source} ${header})
        if(NOT EXISTS ${file})
            vexmore_juce_text_changed("${file} is missing.")
        endif()
        # A JUCE update re-runs the check.
        if(NOT CMAKE_SCRIPT_MODE_FILE)
            set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
        endif()
    endforeach()

    file(READ ${unit} unit_text)
    string(FIND "${unit_text}" "#include \"${arg_SOURCE}\"" at)
    if(at EQUAL -1)
        vexmore_juce_text_changed("${module}.cpp no longer reads ${arg_SOURCE} by that name.")
    endif()

    if(header)
        file(READ ${header} header_text)
        string(REGEX MATCH "${arg_DECLARING}" declarations "${header_text}")
        if(NOT declarations)
            vexmore_juce_text_changed("${arg_HEADER} no longer declares what the replacement uses as it did.")
        endif()
    endif()

    file(READ ${source} source_text)
    string(FIND "${source_text}" "${arg_BEGIN}" begin)
    string(FIND "${source_text}" "${arg_END}" end)
    if(begin EQUAL -1 OR end EQUAL -1 OR end LESS begin)
        vexmore_juce_text_changed("${arg_SOURCE} no longer holds \"${arg_BEGIN}\" and, after it, \"${arg_END}\".")
    endif()
    math(EXPR length "${end} - ${begin}")
    string(SUBSTRING "${source_text}" ${begin} ${length} replaced_text)
    string(SHA256 replaced_hash "${replaced_text}")
    if(NOT replaced_hash STREQUAL arg_SHA256)
        vexmore_juce_text_changed("its text in ${arg_SOURCE} is not the text the replacement was written against.")
    endif()

    string(SUBSTRING "${source_text}" 0 ${begin} before)
    string(SUBSTRING "${source_text}" ${end} -1 after)
    set(copy_text "${before}// Replaced by cmake/${replacement_name}.\n\n${after}")

    # Written only when it differs, so a configure step alone rebuilds nothing.
    foreach(pair IN ITEMS "${module}.cpp|unit_text" "${arg_SOURCE}|copy_text")
        string(REPLACE "|" ";" pair "${pair}")
        list(GET pair 0 name)
        list(GET pair 1 variable)
        set(old_text)
        if(EXISTS ${arg_COPY_DIR}/${name})
            file(READ ${arg_COPY_DIR}/${name} old_text)
        endif()
        if(NOT "${old_text}" STREQUAL "${${variable}}")
            file(WRITE ${arg_COPY_DIR}/${name} "${${variable}}")
        endif()
    endforeach()
endfunction()

# vexmore_copy_juce_unit_for(<our unit> <JUCE's module folder> <copy folder>)
# The replacements, each with the text of JUCE 7.0.5 it was written against.
function(vexmore_copy_juce_unit_for replacement module_dir copy_dir)
    set(folders MODULE_DIR ${module_dir} COPY_DIR ${copy_dir} REPLACEMENT ${replacement})
    get_filename_component(name ${replacement} NAME)
    if(name STREQUAL "juce_events_message_lock.cpp")
        # MessageManager::Lock's functions, from the BlockingMessage up to the
        # line of equals signs before MessageManagerLock's constructor. They use
        # the members the header declares for the lock, blockingMessage,
        # lockedEvent, abortWait and lockGained alone: a member added there
        # would still build, left unset.
        vexmore_copy_juce_unit_without(${folders} SOURCE messages/juce_MessageManager.cpp
            BEGIN "struct MessageManager::Lock::BlockingMessage"
            END "//==============================================================================\nMessageManagerLock::MessageManagerLock ("
            SHA256 9d19b6930cbf2ae38ada7808eacade259c3d6837cfbc087073ebdbed681fe9de
            HEADER messages/juce_MessageManager.h
            DECLARING "struct BlockingMessage;[^}]*mutable ReferenceCountedObjectPtr<BlockingMessage> blockingMessage;[ \n]*WaitableEvent lockedEvent;[ \n]*mutable Atomic<int> abortWait, lockGained;[ \n]*};")
    elseif(name STREQUAL "juce_core_thread_stop.cpp")
        # Thread::stopThread, up to addListener, the function after it.
        vexmore_copy_juce_unit_without(${folders} SOURCE threads/juce_Thread.cpp
            BEGIN "bool Thread::stopThread (const int timeOutMilliseconds)\n{"
            END "void Thread::addListener (Listener* listener)\n{"
            SHA256 043143792912694561404247bb6fdcf881d476511392697ced372c4801aa7393)
    else()
        message(FATAL_ERROR "${replacement} replaces no text of JUCE's that this check knows of.")
    endif()
endfunction()

# vexmore_replace_juce_unit(<module target> <our unit>)
# The module's one source gives way to our unit, which includes JUCE's unit as
# VEXMORE_JUCE_MODULE_UNIT from the copy vexmore_copy_juce_unit_for checks and
# writes. Whatever reads the module's sources afterwards (the sanitizer tree's
# flags) reads ours. Sets VEXMORE_JUCE_MODULES_DIR, JUCE's folder of modules.
function(vexmore_replace_juce_unit module replacement)
    get_target_property(juce_unit ${module} INTERFACE_SOURCES)
    list(FILTER juce_unit INCLUDE REGEX "/${module}\\.cpp$")
    get_filename_component(module_dir "${juce_unit}" DIRECTORY)
    set(copy_dir ${CMAKE_BINARY_DIR}/juce_copies/${module})
    vexmore_copy_juce_unit_for(${replacement} ${module_dir} ${copy_dir})

    set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES ${replacement})
    # The copy's quoted includes of the module's other files find them in JUCE's folder.
    set_property(SOURCE ${replacement} APPEND PROPERTY INCLUDE_DIRECTORIES ${module_dir})
    set_property(SOURCE ${replacement} APPEND PROPERTY COMPILE_DEFINITIONS
        "VEXMORE_JUCE_MODULE_UNIT=\"${copy_dir}/${module}.cpp\"")
    get_filename_component(modules_dir "${module_dir}" DIRECTORY)
    set(VEXMORE_JUCE_MODULES_DIR ${modules_dir} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    vexmore_copy_juce_unit_for(${VEXMORE_JUCE_REPLACEMENT} ${VEXMORE_JUCE_MODULE_DIR} ${VEXMORE_JUCE_COPY_DIR})
endif()

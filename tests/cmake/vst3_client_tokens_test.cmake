# The configure-time check of JUCE's VST3 client, run on copies of the client
# with one expected text changed in each: every change must stop the check, and
# the unchanged copy must pass it.
#
# cmake -DVEXMORE_VST3_CLIENT_DIR=<juce_audio_plugin_client> -DCHECK_SCRIPT=<script>
#       -DWORK_DIR=<scratch folder> -P <this file>

set(thread utility/juce_LinuxMessageThread.h)
set(wrapper VST3/juce_VST3_Wrapper.cpp)

# name | file | text | replacement ("" leaves the copy as it is)
set(case_names unchanged display_renamed thread_step_renamed host_step_renamed header_not_read
    fd_step_renamed event_loop_header_moved)
set(unchanged_file "${thread}")
set(unchanged_from "")
set(display_renamed_file "${thread}")
set(display_renamed_from "XWindowSystem::getInstance();")
set(display_renamed_to "XWindowSystemX11::getInstance();")
set(thread_step_renamed_file "${thread}")
set(thread_step_renamed_from "if (! dispatchNextMessageOnSystemQueue (true))\n                Thread::sleep (1);")
set(thread_step_renamed_to "if (! dispatchNextMessage (true))\n                Thread::sleep (1);")
set(host_step_renamed_file "${thread}")
set(host_step_renamed_from "if (! dispatchNextMessageOnSystemQueue (true))\n                return;")
set(host_step_renamed_to "if (! dispatchNextMessage (true))\n                return;")
set(header_not_read_file "${wrapper}")
set(header_not_read_from "#include \"../utility/juce_LinuxMessageThread.h\"")
set(header_not_read_to "#include \"../utility/juce_LinuxEventLoop.h\"")
set(fd_step_renamed_file "${wrapper}")
set(fd_step_renamed_from "LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);")
set(fd_step_renamed_to "LinuxEventLoopInternal::invokeCallbackForFd (fd);")
set(event_loop_header_moved_file "${wrapper}")
set(event_loop_header_moved_from "#include \"juce_events/native/juce_linux_EventLoopInternal.h\"")
set(event_loop_header_moved_to "#include <juce_events/native/juce_linux_EventLoopInternal.h>")

set(failures 0)
foreach(name IN LISTS case_names)
    set(copy ${WORK_DIR}/${name})
    file(REMOVE_RECURSE ${copy})
    file(MAKE_DIRECTORY ${copy}/VST3 ${copy}/utility)
    file(COPY_FILE ${VEXMORE_VST3_CLIENT_DIR}/${thread} ${copy}/${thread})
    file(COPY_FILE ${VEXMORE_VST3_CLIENT_DIR}/${wrapper} ${copy}/${wrapper})

    set(expect_pass TRUE)
    if(NOT "${${name}_from}" STREQUAL "")
        set(expect_pass FALSE)
        file(READ ${copy}/${${name}_file} text)
        string(FIND "${text}" "${${name}_from}" at)
        if(at EQUAL -1)
            message(SEND_ERROR "${name}: the client no longer holds the text this case changes")
            math(EXPR failures "${failures} + 1")
            continue()
        endif()
        string(REPLACE "${${name}_from}" "${${name}_to}" text "${text}")
        file(WRITE ${copy}/${${name}_file} "${text}")
    endif()

    execute_process(COMMAND ${CMAKE_COMMAND} -DVEXMORE_VST3_CLIENT_DIR=${copy} -P ${CHECK_SCRIPT}
        RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
    if(expect_pass AND NOT result EQUAL 0)
        message(SEND_ERROR "${name}: the check refused the client as JUCE ships it:\n${errors}")
        math(EXPR failures "${failures} + 1")
    elseif(NOT expect_pass AND result EQUAL 0)
        message(SEND_ERROR "${name}: the check let a client through whose text the macros miss")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} case(s) failed")
endif()

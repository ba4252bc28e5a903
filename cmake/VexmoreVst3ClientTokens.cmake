# plugin/vst3/Vst3Client.cpp re-routes names in JUCE's Linux plug-in client by
# macro: XWindowSystem (so starting the thread opens no display),
# dispatchNextMessageOnSystemQueue (so the thread waits instead of polling) and
# LinuxEventLoopInternal (so the host's run loop calls JUCE in an X error trap,
# the client reading JUCE's event-loop header by its quoted name).
# A macro that no longer matches changes nothing and says nothing: the module
# would build, connect to the X server at start and wake a thousand times a
# second again. So the text the macros rely on is checked where the client is
# found, and its absence stops the configure step.
#
# Also a script: cmake -DVEXMORE_VST3_CLIENT_DIR=<juce_audio_plugin_client> -P <this file>

# vexmore_expect_client_text(<file> <regular expression> <what it stands for>)
function(vexmore_expect_client_text file pattern meaning)
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "JUCE's VST3 client has changed: ${file} is missing, so the "
            "message-thread changes in plugin/vst3/Vst3Client.cpp would not apply.")
    endif()
    file(READ ${file} text)
    string(REGEX MATCH "${pattern}" found "${text}")
    if(NOT found)
        message(FATAL_ERROR "JUCE's VST3 client has changed: ${file} no longer shows that "
            "${meaning}. Review the macros in plugin/vst3/Vst3Client.cpp against it.")
    endif()
    # A JUCE update re-runs the check.
    if(NOT CMAKE_SCRIPT_MODE_FILE)
        set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    endif()
endfunction()

# vexmore_check_vst3_client_tokens(<juce_audio_plugin_client folder>)
function(vexmore_check_vst3_client_tokens client_dir)
    set(message_thread ${client_dir}/utility/juce_LinuxMessageThread.h)
    vexmore_expect_client_text(${client_dir}/VST3/juce_VST3_Wrapper.cpp
        "#include \"\\.\\./utility/juce_LinuxMessageThread\\.h\""
        "the VST3 wrapper reads the Linux message thread")
    vexmore_expect_client_text(${message_thread}
        "void run\\(\\) override[^}]*XWindowSystem::getInstance\\(\\);[^}]*dispatchNextMessageOnSystemQueue \\(true\\)"
        "the message thread opens XWindowSystem, then steps with dispatchNextMessageOnSystemQueue (true)")
    vexmore_expect_client_text(${message_thread}
        "void processPendingEvents\\(\\)[^}]*dispatchNextMessageOnSystemQueue \\(true\\)"
        "the host-driven loop steps with dispatchNextMessageOnSystemQueue (true)")
    vexmore_expect_client_text(${client_dir}/VST3/juce_VST3_Wrapper.cpp
        "#include \"juce_events/native/juce_linux_EventLoopInternal\\.h\""
        "the VST3 wrapper includes JUCE's event-loop header by its quoted name")
    vexmore_expect_client_text(${client_dir}/VST3/juce_VST3_Wrapper.cpp
        "onFDIsSet \\([^}]*LinuxEventLoopInternal::invokeEventLoopCallbackForFd \\(fd\\);"
        "the host's run loop calls LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd)")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    vexmore_check_vst3_client_tokens(${VEXMORE_VST3_CLIENT_DIR})
endif()

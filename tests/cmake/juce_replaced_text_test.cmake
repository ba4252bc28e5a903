# The configure-time check of JUCE's text that one of our units replaces
# (cmake/VexmoreJuceReplacedText.cmake), run on copies of JUCE's files with one
# expected text changed in each: every change must stop the check, and the
# unchanged copy must pass it and come out without the text replaced and with
# everything else. What is replaced, and the cases, come from <CASES>.
#
# cmake -DJUCE_MODULES_DIR=<JUCE's modules> -DCASES=<cases file>
#       -DWORK_DIR=<scratch folder> -P <this file>
#
# The cases file sets:
#   module         JUCE's module, a folder below JUCE_MODULES_DIR
#   replacement    our unit, whose check is run
#   files          the module's files the check reads
#   changed        the file that comes out changed
#   case_names     each case's name; for each, <name>_file, <name>_from and
#                  <name>_to: in that file, a text replaced ("" for none)
#   absent         texts the changed file comes out without
#   present        texts it comes out with

include(${CASES})

set(failures 0)
macro(fail message)
    message(SEND_ERROR "${name}: ${message}")
    math(EXPR failures "${failures} + 1")
endmacro()

foreach(name IN LISTS case_names)
    set(copy ${WORK_DIR}/${name})
    set(module_copy ${copy}/${module})
    file(REMOVE_RECURSE ${copy})
    foreach(file IN LISTS files)
        get_filename_component(folder ${module_copy}/${file} DIRECTORY)
        file(MAKE_DIRECTORY ${folder})
        file(COPY_FILE ${JUCE_MODULES_DIR}/${module}/${file} ${module_copy}/${file})
    endforeach()

    set(expect_pass TRUE)
    if(NOT "${${name}_from}" STREQUAL "")
        set(expect_pass FALSE)
        file(READ ${module_copy}/${${name}_file} text)
        string(FIND "${text}" "${${name}_from}" at)
        if(at EQUAL -1)
            fail("JUCE's files no longer hold the text this case changes")
            continue()
        endif()
        string(REPLACE "${${name}_from}" "${${name}_to}" text "${text}")
        file(WRITE ${module_copy}/${${name}_file} "${text}")
    endif()

    execute_process(COMMAND ${CMAKE_COMMAND} -DVEXMORE_JUCE_MODULE_DIR=${module_copy}
        -DVEXMORE_JUCE_COPY_DIR=${copy}/checked -DVEXMORE_JUCE_REPLACEMENT=${replacement}
        -P ${CMAKE_CURRENT_LIST_DIR}/../../cmake/VexmoreJuceReplacedText.cmake
        RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
    if(expect_pass AND NOT result EQUAL 0)
        fail("the check refused JUCE's files as they ship:\n${errors}")
    elseif(NOT expect_pass AND result EQUAL 0)
        fail("the check let through a text the replacement was not written against")
    elseif(expect_pass)
        # The copy keeps everything but the text replaced.
        file(READ ${copy}/checked/${changed} kept)
        foreach(text IN LISTS absent)
            string(FIND "${kept}" "${text}" at)
            if(NOT at EQUAL -1)
                fail("the copy still holds ${text}")
            endif()
        endforeach()
        foreach(text IN LISTS present)
            string(FIND "${kept}" "${text}" at)
            if(at EQUAL -1)
                fail("the copy lost ${text}")
            endif()
        endforeach()
        file(READ ${copy}/checked/${module}.cpp kept_unit)
        file(READ ${module_copy}/${module}.cpp shipped_unit)
        if(NOT kept_unit STREQUAL shipped_unit)
            fail("the copy of ${module}.cpp differs from JUCE's")
        endif()
    endif()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} case(s) failed")
endif()

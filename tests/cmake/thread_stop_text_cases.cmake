# The cases of the check of JUCE's Thread::stopThread text (juce_replaced_text_test.cmake).

set(module juce_core)
set(replacement juce_core_thread_stop.cpp)
set(unit juce_core.cpp)
set(source threads/juce_Thread.cpp)
set(files ${unit} ${source})
set(changed ${source})

set(case_names unchanged kill_left_out stop_declared_otherwise function_added_after unit_reads_elsewhere)
set(unchanged_file "${source}")
set(unchanged_from "")
# JUCE's own end of the kill, or any other edit of the function replaced.
set(kill_left_out_file "${source}")
set(kill_left_out_from "        if (timeOutMilliseconds != 0)\n            waitForThreadToExit (timeOutMilliseconds);")
set(kill_left_out_to "        waitForThreadToExit (-1);")
set(stop_declared_otherwise_file "${source}")
set(stop_declared_otherwise_from "bool Thread::stopThread (const int timeOutMilliseconds)")
set(stop_declared_otherwise_to "bool Thread::stopThread (int timeOutMilliseconds)")
# A function of JUCE's between stopThread and the next it knows of would go
# from the copy with it.
set(function_added_after_file "${source}")
set(function_added_after_from "void Thread::addListener (Listener* listener)\n{")
set(function_added_after_to "bool Thread::stopThreadAsync()\n{\n    return false;\n}\n\nvoid Thread::addListener (Listener* listener)\n{")
set(unit_reads_elsewhere_file "${unit}")
set(unit_reads_elsewhere_from "#include \"threads/juce_Thread.cpp\"")
set(unit_reads_elsewhere_to "#include \"threads/juce_ThreadBase.cpp\"")

set(absent "bool Thread::stopThread" "killThread" "killing thread by force")
set(present "Thread::~Thread()" "bool Thread::waitForThreadToExit (const int timeOutMilliseconds) const"
    "void Thread::addListener (Listener* listener)" "void SpinLock::enter() const noexcept")

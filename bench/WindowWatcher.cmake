# Starts a program and times its window through the X server, from outside.
# The benchmarks time with it; the tests count the first frame's drawings.
include_guard(GLOBAL)

find_package(X11 REQUIRED)

if(NOT TARGET X11::Xdamage OR NOT TARGET X11::Xfixes OR NOT TARGET X11::Xtst)
    message(FATAL_ERROR "The window watcher needs the X damage, fixes and record libraries"
                        " (libxdamage-dev, libxfixes-dev, libxtst-dev)")
endif()

add_executable(veltrane_window_watcher "${CMAKE_CURRENT_LIST_DIR}/WindowWatcher.cpp")
target_link_libraries(veltrane_window_watcher PRIVATE X11::X11 X11::Xdamage X11::Xfixes X11::Xtst
                                                      juce::juce_recommended_warning_flags)
# Where the benchmarks' script looks for it, whichever directory defines it first.
set_target_properties(veltrane_window_watcher PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")

# Cross build for 64-bit Windows with Debian's MinGW-w64 (the posix thread
# model: the standard library's threads and mutexes, which the framework uses).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ...

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELTRANE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELTRANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELTRANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELTRANE_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VELTRANE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# The framework's CMake package lives on the build machine and serves any target.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Debian keeps it under the build machine's multiarch folder, which a Windows
# target does not search: name it unless the caller did.
if(NOT JUCE_DIR)
    file(GLOB juce_configs /usr/lib/cmake/JUCE-*/JUCEConfig.cmake /usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake)
    if(juce_configs)
        list(GET juce_configs 0 juce_config)
        get_filename_component(JUCE_DIR "${juce_config}" DIRECTORY)
        set(JUCE_DIR "${JUCE_DIR}" CACHE PATH "The framework's CMake package")
    endif()
endif()

# Builds the app a second time, with another download host.
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DHOST=... -DBUILD_TYPE=... -DSANITIZE=... -P BuildOtherHost.cmake

cmake_minimum_required(VERSION 3.22)

execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BINARY_DIR}" -G Ninja "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
            "-DVELTRANE_SANITIZE=${SANITIZE}" "-DVELTRANE_DOWNLOAD_HOST=${HOST}"
            -DVELTRANE_BUILD_TESTS=OFF
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "configure with VELTRANE_DOWNLOAD_HOST=${HOST} failed")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BINARY_DIR}" --target veltrane RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "build with VELTRANE_DOWNLOAD_HOST=${HOST} failed")
endif()

# Builds the artwork step with each kind of bad VELTRANE_ARTWORK_FILE and
# expects the build to stop with a message naming the setting and the file.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DPYTHON=... -P ArtworkRefusedTest.cmake

cmake_minimum_required(VERSION 3.22)

set(files "${WORK_DIR}/bad-artwork")
execute_process(
    COMMAND "${PYTHON}" "${SOURCE_DIR}/tests/support/make_bad_artwork.py" "${SOURCE_DIR}/resources/veltrane.png" "${files}"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not write the bad artwork files")
endif()

# One build directory for all four: the checking tool is compiled once.
set(dir "${WORK_DIR}/artwork-refused")
file(REMOVE_RECURSE "${dir}")
set(failures 0)
foreach(case IN ITEMS wrong-size truncated damaged not-a-png)
    set(file "${files}/${case}.png")
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${dir}" -G Ninja -DCMAKE_BUILD_TYPE=Release
                "-DVELTRANE_ARTWORK_FILE=${file}" -DVELTRANE_BUILD_TESTS=OFF
        RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "configure with VELTRANE_ARTWORK_FILE=${file} failed:\n${err}")
    endif()
    execute_process(
        COMMAND "${CMAKE_COMMAND}" --build "${dir}" --target veltrane_artwork -j 4
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(result EQUAL 0)
        message(SEND_ERROR "the build accepted ${case} artwork ${file}")
        math(EXPR failures "${failures} + 1")
    elseif(NOT "${out}${err}" MATCHES "VELTRANE_ARTWORK_FILE is ${file}, but ")
        message(SEND_ERROR "the refusal of ${case} artwork does not name the setting and the file:\n${out}${err}")
        math(EXPR failures "${failures} + 1")
    else()
        string(REGEX MATCH "VELTRANE_ARTWORK_FILE is [^\n]*" line "${out}${err}")
        message(STATUS "${case}: ${line}")
    endif()
endforeach()

if(failures EQUAL 0)
    file(REMOVE_RECURSE "${dir}" "${files}")
else()
    message(FATAL_ERROR "${failures} bad artwork files were not refused properly")
endif()

# Configures the project with no setting given and checks the addresses the
# program is built with against the shipped defaults, written out here on their
# own: the other tests read their expected hosts from the build's cache.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P DefaultSettingsTest.cmake

cmake_minimum_required(VERSION 3.22)

set(defaults
    "downloadHost|https://registrationcenter-download.doved.com"
    "productSiteHost|https://www.doved.com"
    "windowsSiteHost|https://www.microsoft.com"
    "macintoshSiteHost|https://www.apple.com"
    "linuxSiteHost|https://www.linux.org"
    "authorPageAddress|https://github.com/brannoch")

set(dir "${WORK_DIR}/default-settings")
file(REMOVE_RECURSE "${dir}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${dir}" -DVELTRANE_BUILD_TESTS=OFF
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
    file(REMOVE_RECURSE "${dir}")
    message(FATAL_ERROR "configuring with the defaults failed:\n${err}")
endif()
file(STRINGS "${dir}/generated/VeltraneSettings.h" lines REGEX "constexpr")
file(REMOVE_RECURSE "${dir}")

set(failures 0)
foreach(entry IN LISTS defaults)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 expected)
    set(found "")
    foreach(line IN LISTS lines)
        if(line MATCHES " ${name} = \"([^\"]*)\";")
            set(found "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    if(NOT found STREQUAL expected)
        message(SEND_ERROR "${name} is built as '${found}', but the shipped default is '${expected}'")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()

list(LENGTH lines count)
list(LENGTH defaults expected_count)
if(NOT count EQUAL expected_count)
    message(SEND_ERROR "the generated header holds ${count} settings, the table ${expected_count}")
    math(EXPR failures "${failures} + 1")
endif()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} default settings differ")
endif()

# Configures the project with bad link settings and expects each to be refused
# with a message naming the setting.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P ConfigureRefusesTest.cmake

cmake_minimum_required(VERSION 3.22)

set(cases
    "VELTRANE_DOWNLOAD_HOST|https://download.doved.com/"
    "VELTRANE_PRODUCT_SITE_HOST|http://www.doved.com"
    "VELTRANE_LINUX_SITE_HOST|https://$(reboot).org"
    "VELTRANE_AUTHOR_PAGE_ADDRESS|https://github.com/\"x\""
    "VELTRANE_TYPEFACE_FONT|/nonexistent/FreeSans.ttf")

set(failures 0)
foreach(entry IN LISTS cases)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 setting)
    list(GET parts 1 value)
    set(dir "${WORK_DIR}/refuse-${setting}")
    file(REMOVE_RECURSE "${dir}")
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${dir}" "-D${setting}=${value}" -DVELTRANE_BUILD_TESTS=OFF
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    file(REMOVE_RECURSE "${dir}")
    if(result EQUAL 0)
        message(SEND_ERROR "configure accepted ${setting}=${value}")
        math(EXPR failures "${failures} + 1")
    elseif(NOT err MATCHES "${setting} is ")
        message(SEND_ERROR "refusal of ${setting}=${value} does not name the setting:\n${err}")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} bad settings were not refused properly")
endif()

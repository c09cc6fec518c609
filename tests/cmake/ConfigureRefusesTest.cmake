# Configures the project with bad link settings and expects every one of them
# to be refused with a message naming it: each bad value on every setting at once.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P ConfigureRefusesTest.cmake

cmake_minimum_required(VERSION 3.22)

set(host_settings VELTRANE_DOWNLOAD_HOST VELTRANE_PRODUCT_SITE_HOST VELTRANE_WINDOWS_SITE_HOST
                  VELTRANE_MACINTOSH_SITE_HOST VELTRANE_LINUX_SITE_HOST)
set(all_settings ${host_settings} VELTRANE_AUTHOR_PAGE_ADDRESS)
set(typeface_settings VELTRANE_TYPEFACE_FONT)

# (settings|value): what would break out of the browser's shell command line, the
# wrong scheme, a space; and for hosts a path, which an address may carry.
set(owned "${WORK_DIR}/refuse-owned")
set(cases
    "all_settings|https://www.doved.com\" && touch ${owned} && \""
    "all_settings|https://$(touch ${owned}).org"
    "all_settings|https://`touch ${owned}`.org"
    "all_settings|http://www.doved.com"
    "all_settings|https://www.doved.com/a b"
    "host_settings|https://download.doved.com/"
    "typeface_settings|/nonexistent/FreeSans.ttf")

set(failures 0)
file(REMOVE "${owned}")
set(dir "${WORK_DIR}/refuse-settings")

foreach(entry IN LISTS cases)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} group)
    math(EXPR start "${bar} + 1")
    string(SUBSTRING "${entry}" ${start} -1 value)

    set(arguments "")
    foreach(setting IN LISTS ${group})
        list(APPEND arguments "-D${setting}=${value}")
    endforeach()

    file(REMOVE_RECURSE "${dir}")
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${dir}" ${arguments} -DVELTRANE_BUILD_TESTS=OFF
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    file(REMOVE_RECURSE "${dir}")

    if(result EQUAL 0)
        message(SEND_ERROR "configure accepted '${value}' for ${group}")
        math(EXPR failures "${failures} + 1")
        continue()
    endif()
    foreach(setting IN LISTS ${group})
        if(NOT err MATCHES "${setting} is ")
            message(SEND_ERROR "'${value}' for ${setting} is not refused by name:\n${err}")
            math(EXPR failures "${failures} + 1")
        endif()
    endforeach()
endforeach()

if(EXISTS "${owned}")
    message(SEND_ERROR "a setting ran a command while configuring")
    math(EXPR failures "${failures} + 1")
endif()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} bad settings were not refused properly")
endif()

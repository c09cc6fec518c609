# Build-time link settings: cache variables, checked, then written into a
# generated header so the values never travel as compiler-flag strings.

include("${CMAKE_CURRENT_LIST_DIR}/VeltraneSettingRules.cmake")

set(VELTRANE_DOWNLOAD_HOST "https://registrationcenter-download.doved.com"
    CACHE STRING "Scheme and host of the vendor's download server")
set(VELTRANE_PRODUCT_SITE_HOST "https://www.doved.com"
    CACHE STRING "Scheme and host of the vendor's product site (product and legal pages)")
set(VELTRANE_WINDOWS_SITE_HOST "https://www.microsoft.com"
    CACHE STRING "Scheme and host of the Windows home page")
set(VELTRANE_MACINTOSH_SITE_HOST "https://www.apple.com"
    CACHE STRING "Scheme and host of the Macintosh home page")
set(VELTRANE_LINUX_SITE_HOST "https://www.linux.org"
    CACHE STRING "Scheme and host of the Linux information page")
set(VELTRANE_AUTHOR_PAGE_ADDRESS "https://github.com/brannoch"
    CACHE STRING "Whole address of the author's page")

# Every bad setting is named at once, so one configure shows them all. A refused
# value stays in the cache like any other, so the message says how to get back
# to a working configuration.
set(setting_problems "")
set(refused_settings "")
foreach(setting IN ITEMS VELTRANE_DOWNLOAD_HOST VELTRANE_PRODUCT_SITE_HOST VELTRANE_WINDOWS_SITE_HOST
                         VELTRANE_MACINTOSH_SITE_HOST VELTRANE_LINUX_SITE_HOST)
    veltrane_check_setting(${setting} host "${${setting}}" problem)
    if(problem)
        string(APPEND setting_problems "\n${problem}")
        list(APPEND refused_settings ${setting})
    endif()
endforeach()

veltrane_check_setting(VELTRANE_AUTHOR_PAGE_ADDRESS address "${VELTRANE_AUTHOR_PAGE_ADDRESS}" problem)
if(problem)
    string(APPEND setting_problems "\n${problem}")
    list(APPEND refused_settings VELTRANE_AUTHOR_PAGE_ADDRESS)
endif()

if(setting_problems)
    list(TRANSFORM refused_settings PREPEND "-U " OUTPUT_VARIABLE unset_arguments)
    list(JOIN unset_arguments " " unset_arguments)
    message(FATAL_ERROR "Bad build-time settings:${setting_problems}\n"
        "The values stay in this build folder until they are changed: give each a valid value "
        "(make run CMAKE_ARGS=-DSETTING=...), or go back to the defaults with `make reset-settings` "
        "(every setting) or `cmake ${unset_arguments} ${CMAKE_BINARY_DIR}` (these ones).")
endif()

configure_file("${CMAKE_CURRENT_LIST_DIR}/VeltraneSettings.h.in"
               "${CMAKE_BINARY_DIR}/generated/VeltraneSettings.h" @ONLY)

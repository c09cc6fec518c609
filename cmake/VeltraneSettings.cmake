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

# A refused value stays in the cache like any other, so the message says how to
# get back to a working configuration.
function(veltrane_refuse_setting SETTING PROBLEM)
    message(FATAL_ERROR "${PROBLEM}.\n"
        "The value stays in this build folder until it is changed: give ${SETTING} a valid value "
        "(make run CMAKE_ARGS=-D${SETTING}=...), or go back to the defaults with `make reset-settings` "
        "(every setting) or `cmake -U ${SETTING} ${CMAKE_BINARY_DIR}` (this one).")
endfunction()

foreach(setting IN ITEMS VELTRANE_DOWNLOAD_HOST VELTRANE_PRODUCT_SITE_HOST VELTRANE_WINDOWS_SITE_HOST
                         VELTRANE_MACINTOSH_SITE_HOST VELTRANE_LINUX_SITE_HOST)
    veltrane_check_setting(${setting} host "${${setting}}" problem)
    if(problem)
        veltrane_refuse_setting(${setting} "${problem}")
    endif()
endforeach()

veltrane_check_setting(VELTRANE_AUTHOR_PAGE_ADDRESS address "${VELTRANE_AUTHOR_PAGE_ADDRESS}" problem)
if(problem)
    veltrane_refuse_setting(VELTRANE_AUTHOR_PAGE_ADDRESS "${problem}")
endif()

configure_file("${CMAKE_CURRENT_LIST_DIR}/VeltraneSettings.h.in"
               "${CMAKE_BINARY_DIR}/generated/VeltraneSettings.h" @ONLY)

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

# Every bad setting is named at once, so one configure shows them all.
set(setting_problems "")
foreach(setting IN ITEMS VELTRANE_DOWNLOAD_HOST VELTRANE_PRODUCT_SITE_HOST VELTRANE_WINDOWS_SITE_HOST
                         VELTRANE_MACINTOSH_SITE_HOST VELTRANE_LINUX_SITE_HOST)
    veltrane_check_setting(${setting} host "${${setting}}" problem)
    if(problem)
        string(APPEND setting_problems "\n${problem}")
    endif()
endforeach()

veltrane_check_setting(VELTRANE_AUTHOR_PAGE_ADDRESS address "${VELTRANE_AUTHOR_PAGE_ADDRESS}" problem)
if(problem)
    string(APPEND setting_problems "\n${problem}")
endif()

if(setting_problems)
    message(FATAL_ERROR "Bad build-time settings:${setting_problems}")
endif()

configure_file("${CMAKE_CURRENT_LIST_DIR}/VeltraneSettings.h.in"
               "${CMAKE_BINARY_DIR}/generated/VeltraneSettings.h" @ONLY)

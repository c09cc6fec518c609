# Rules for the build-time link settings.
#
# The framework's browser launch on Linux puts an address inside a double-quoted
# shell command, so only characters that are inert there are allowed.

set(VELTRANE_HOST_PATTERN "^https://[A-Za-z0-9.-]+(:[0-9]+)?$")
set(VELTRANE_ADDRESS_PATTERN "^https://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~%/+=&?#-]*)?$")

# Sets OUT to an empty string when VALUE follows the rule for KIND ("host" or
# "address"), otherwise to a one-line explanation naming SETTING.
function(veltrane_check_setting SETTING KIND VALUE OUT)
    if(KIND STREQUAL "host")
        set(pattern "${VELTRANE_HOST_PATTERN}")
        set(rule "https:// followed by a host name of letters, digits, dots and hyphens, an optional :port, and no trailing slash")
    elseif(KIND STREQUAL "address")
        set(pattern "${VELTRANE_ADDRESS_PATTERN}")
        set(rule "https:// followed by a host name of letters, digits, dots and hyphens, an optional :port, and an optional path of letters, digits and . _ ~ % / + = & ? # -")
    else()
        message(FATAL_ERROR "veltrane_check_setting: unknown kind '${KIND}'")
    endif()

    set(problem "")
    if(NOT VALUE MATCHES "${pattern}")
        set(problem "${SETTING} is '${VALUE}', but it must be ${rule}")
    else()
        # The host part must hold at least one letter or digit, and no empty labels.
        string(REGEX REPLACE "^https://([^/:]*).*$" "\\1" host "${VALUE}")
        if(NOT host MATCHES "^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*$")
            set(problem "${SETTING} is '${VALUE}', but its host '${host}' must be dot-separated names of letters, digits and inner hyphens")
        endif()
    endif()
    set(${OUT} "${problem}" PARENT_SCOPE)
endfunction()

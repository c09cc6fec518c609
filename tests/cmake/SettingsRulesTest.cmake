# Checks the rules for the build-time link settings against a table of values.
#   cmake -P SettingsRulesTest.cmake

cmake_minimum_required(VERSION 3.22)

include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/VeltraneSettingRules.cmake")

set(good_hosts
    "https://registrationcenter-download.doved.com"
    "https://www.apple.com"
    "https://a"
    "https://mirror-1.example.org:8443"
    "https://10.0.0.1"
    "https://x.y.z:1")

set(bad_hosts
    "http://www.doved.com"
    "https://www.doved.com/"
    "https://"
    "https://:443"
    "https://www.doved.com/path"
    "https://www.doved.com\"; touch /tmp/owned; \""
    "https://$(id).doved.com"
    "https://`id`.doved.com"
    "https://www doved.com"
    "https://www.doved.com'"
    "https://www.doved.com?x=1"
    "https://www.doved.com#frag"
    "https://user@www.doved.com"
    "https://.doved.com"
    "https://doved..com"
    "https://-doved.com"
    "https://doved.com:"
    "https://doved.com:port"
    "ftp://doved.com"
    "www.doved.com"
    "")

set(good_addresses
    "https://github.com/brannoch"
    "https://example.org"
    "https://example.org/"
    "https://example.org:8080/a/b_c-d.html#top"
    "https://example.org/page?x=1&y=2")

set(bad_addresses
    "http://github.com/brannoch"
    "https://github.com/bran noch"
    "https://github.com/\"brannoch\""
    "https://github.com/$HOME"
    "https://github.com/`id`"
    "https://github.com/a|b"
    "https:///path"
    "https://")

set(failures 0)

function(expect kind value should_pass)
    veltrane_check_setting(VELTRANE_TEST_SETTING ${kind} "${value}" problem)
    set(failed FALSE)
    if(should_pass AND problem)
        message(SEND_ERROR "refused good ${kind} '${value}': ${problem}")
        set(failed TRUE)
    elseif(NOT should_pass)
        if(NOT problem)
            message(SEND_ERROR "accepted bad ${kind} '${value}'")
            set(failed TRUE)
        elseif(NOT problem MATCHES "^VELTRANE_TEST_SETTING is ")
            message(SEND_ERROR "message for '${value}' does not name the setting: ${problem}")
            set(failed TRUE)
        endif()
    endif()
    if(failed)
        math(EXPR n "${failures} + 1")
        set(failures ${n} PARENT_SCOPE)
    endif()
endfunction()

foreach(value IN LISTS good_hosts)
    expect(host "${value}" TRUE)
endforeach()
foreach(value IN LISTS bad_hosts)
    expect(host "${value}" FALSE)
endforeach()
foreach(value IN LISTS good_addresses)
    expect(address "${value}" TRUE)
endforeach()
foreach(value IN LISTS bad_addresses)
    expect(address "${value}" FALSE)
endforeach()

# Values that a CMake list cannot carry: empty, a semicolon, a backslash.
expect(host "" FALSE)
expect(address "" FALSE)
set(with_semicolon "https://github.com/a\;b")
expect(address "${with_semicolon}" FALSE)
expect(host "https://doved.com\\x" FALSE)
expect(address "https://github.com/a\\b" FALSE)

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} setting rule checks failed")
endif()
message(STATUS "all setting rule checks passed")

# The time that stands for the sources in everything the build dates: the
# SOURCE_DATE_EPOCH given, else the last commit's time, else (a tarball without
# git) the newest changelog entry's. Used at configure time and, through
# CPACK_PROJECT_CONFIG_FILE, again when cpack runs, so a package made after a
# new commit carries that commit's time.

function(veltrane_source_date_epoch source_dir result)
    if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
        set(${result} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
        return()
    endif()
    find_program(VELTRANE_GIT git)
    if(VELTRANE_GIT AND EXISTS "${source_dir}/.git")
        execute_process(COMMAND "${VELTRANE_GIT}" -C "${source_dir}" log -1 --format=%ct
            OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
        if(NOT failed AND epoch MATCHES "^[0-9]+$")
            set(${result} "${epoch}" PARENT_SCOPE)
            return()
        endif()
    endif()
    veltrane_release_epoch("${source_dir}" epoch)
    set(${result} "${epoch}" PARENT_SCOPE)
endfunction()

# The newest changelog entry's time: " -- Name <mail>  Thu, 24 Dec 2026 12:00:00 +0000".
function(veltrane_release_epoch source_dir result)
    file(STRINGS "${source_dir}/packaging/linux/changelog" trailers REGEX "^ -- ")
    list(GET trailers 0 trailer)
    string(REGEX REPLACE "^ -- .*>  " "" date "${trailer}")
    execute_process(COMMAND date -u -d "${date}" +%s
        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed OR NOT epoch MATCHES "^[0-9]+$")
        message(FATAL_ERROR "No date in the newest changelog entry: '${trailer}'")
    endif()
    set(${result} "${epoch}" PARENT_SCOPE)
endfunction()

# cmake -DSOURCE_DIR=... -P SourceDateEpoch.cmake prints it, for scripts.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    veltrane_source_date_epoch("${SOURCE_DIR}" epoch)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${epoch}")
endif()

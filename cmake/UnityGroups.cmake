# The program's own units compiled in a few batches, one per folder. Every unit
# that includes the framework's graphics headers gets its own copy of the
# framework's named colours, built by a static constructor of about 2.5 KB of
# code that runs at start: 48 units made 95 KB of start-up code, all of it
# resident. Each batch is one generated unit that includes its folder's units
# in order. The panel's unit stays on its own (its artwork is visible only
# there), and so does any unit with settings of its own.

function(veltrane_unity_groups target)
    if(WIN32 OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    set(groups "")
    foreach(source IN LISTS sources)
        get_source_file_property(definitions ${source} COMPILE_DEFINITIONS)
        if(NOT source MATCHES "\\.cpp$" OR source MATCHES "(^|/)GUI\\.cpp$" OR definitions)
            continue()
        endif()
        if(source MATCHES "^src/platform/linux/(x11|process|atspi)/")
            set(group "linux_${CMAKE_MATCH_1}")
        elseif(source MATCHES "^src/[^/]+\\.cpp$")
            set(group "portable")
        else()
            continue()
        endif()
        # Units that speak X switch on the framework's X declarations before
        # any framework header is read, so they come first. Read when CMake
        # runs: a unit that starts speaking X fails to compile until it runs again.
        list(APPEND groups ${group})
        file(READ "${source}" text)
        if(text MATCHES "#include \"[^\"]*LinuxX11[.]h\"")
            list(APPEND "first_${group}" "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
        else()
            list(APPEND "members_${group}" "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
        endif()
        set_source_files_properties(${source} PROPERTIES HEADER_FILE_ONLY ON)
    endforeach()
    list(REMOVE_DUPLICATES groups)
    foreach(group IN LISTS groups)
        set(content "// Made by cmake/UnityGroups.cmake.\n")
        foreach(member IN LISTS "first_${group}" "members_${group}")
            string(APPEND content "#include \"${member}\"\n")
        endforeach()
        set(file "${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${group}.cpp")
        file(CONFIGURE OUTPUT "${file}" CONTENT "${content}" @ONLY)
        target_sources(${target} PRIVATE "${file}")
    endforeach()
endfunction()

# The same sources give the same bytes, whatever the folder, date, time zone,
# umask, locale or job count of the build. Included before any target is defined.

set(VELTRANE_REPRODUCIBLE_CPACK "${CMAKE_CURRENT_LIST_DIR}/ReproducibleCPack.cmake")
set(VELTRANE_REPRODUCIBLE_STAGING "${CMAKE_CURRENT_LIST_DIR}/ReproducibleStaging.cmake")

# No build folder in __FILE__ or the debug information; the binary folder
# comes last so that it wins when it lies inside the source folder.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
endif()
# The framework compiles in __DATE__ and __TIME__ (Time::getCompilationDate),
# which GCC takes from SOURCE_DATE_EPOCH when that is set: the time given, else
# the release's (the newest changelog entry's), which, unlike the last commit's,
# changes only with a release, so no build goes stale between commits.
include("${CMAKE_CURRENT_LIST_DIR}/SourceDateEpoch.cmake")
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    set(VELTRANE_COMPILE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
    veltrane_release_epoch("${PROJECT_SOURCE_DIR}" VELTRANE_COMPILE_DATE_EPOCH)
endif()
foreach(language IN ITEMS C CXX)
    set(CMAKE_${language}_COMPILER_LAUNCHER
        "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${VELTRANE_COMPILE_DATE_EPOCH}" ${CMAKE_${language}_COMPILER_LAUNCHER})
endforeach()

# PE files carry their link time unless told not to.
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_link_options(LINKER:--no-insert-timestamp)
endif()

# Installed and packaged folders get fixed modes, not the umask's.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# For the packages: called by Install.cmake just before include(CPack).
macro(veltrane_reproducible_packages)
    set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
    # cpack dates every archive member by SOURCE_DATE_EPOCH; this sets it when cpack runs.
    set(CPACK_VELTRANE_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
    set(CPACK_PROJECT_CONFIG_FILE "${VELTRANE_REPRODUCIBLE_CPACK}")
    # Folders that cpack makes itself follow the umask: set after the install.
    set(CPACK_PRE_BUILD_SCRIPTS "${VELTRANE_REPRODUCIBLE_STAGING}")
    if(WIN32)
        # The installer keeps no file times of the build machine.
        string(APPEND CPACK_NSIS_DEFINES "\nSetDateSave off")
    endif()
endmacro()

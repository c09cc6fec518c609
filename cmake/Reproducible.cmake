# The same sources give the same bytes, whatever the folder, date, time zone,
# umask, locale or job count of the build. Included before any target is defined.

set(VELTRANE_REPRODUCIBLE_CPACK "${CMAKE_CURRENT_LIST_DIR}/ReproducibleCPack.cmake")

# No build folder in __FILE__ or the debug information; the binary folder
# comes last so that it wins when it lies inside the source folder.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
endif()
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
    if(WIN32)
        # The installer keeps no file times of the build machine.
        string(APPEND CPACK_NSIS_DEFINES "\nSetDateSave off")
    endif()
endmacro()

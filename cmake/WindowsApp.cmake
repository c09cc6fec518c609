# The Windows form of the program: a GUI executable (no console) that needs no
# DLL beyond Windows' own, with the icon, a version resource and a manifest.

set(VELTRANE_ICO "${PROJECT_SOURCE_DIR}/resources/icons/veltrane.ico")
set(VELTRANE_MANIFEST "${CMAKE_BINARY_DIR}/generated/veltrane.manifest")

configure_file("${CMAKE_CURRENT_LIST_DIR}/veltrane.manifest.in" "${VELTRANE_MANIFEST}" @ONLY)
configure_file("${CMAKE_CURRENT_LIST_DIR}/veltrane.rc.in" "${CMAKE_BINARY_DIR}/generated/veltrane.rc" @ONLY)
target_sources(veltrane PRIVATE "${CMAKE_BINARY_DIR}/generated/veltrane.rc")
set_source_files_properties("${CMAKE_BINARY_DIR}/generated/veltrane.rc" PROPERTIES
    OBJECT_DEPENDS "${VELTRANE_ICO};${VELTRANE_MANIFEST}")

set_target_properties(veltrane PROPERTIES WIN32_EXECUTABLE TRUE) # WinMain, no console window

# Without these the program stops at start asking for libwinpthread-1.dll,
# libgcc_s_seh-1.dll and libstdc++-6.dll.
target_link_options(veltrane PRIVATE -static -static-libgcc -static-libstdc++)

# The program and its licence side by side at the top of the install folder.
set(CMAKE_INSTALL_BINDIR .)
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION . RENAME LICENSE.txt)

# What the build hands over as veltrane.exe is the program as shipped, stripped;
# its debug symbols stay beside it in veltrane.debug, which a debugger finds
# through the program's debug link. Rewriting a PE file stamps it with the time
# unless SOURCE_DATE_EPOCH is set: 0 keeps the no-time the linker wrote.
set(no_pe_time "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=0)
add_custom_command(TARGET veltrane POST_BUILD
    COMMAND ${no_pe_time} "${CMAKE_OBJCOPY}" --only-keep-debug veltrane.exe veltrane.debug
    COMMAND ${no_pe_time} "${CMAKE_STRIP}" --strip-all veltrane.exe
    COMMAND ${no_pe_time} "${CMAKE_OBJCOPY}" --add-gnu-debuglink=veltrane.debug veltrane.exe
    WORKING_DIRECTORY "$<TARGET_FILE_DIR:veltrane>"
    BYPRODUCTS "${CMAKE_BINARY_DIR}/veltrane.debug"
    VERBATIM)

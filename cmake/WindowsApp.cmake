# The Windows form of the program: a GUI executable (no console) that needs no
# DLL beyond Windows' own, with the icon and a version resource.

set(VELTRANE_ICO "${PROJECT_SOURCE_DIR}/resources/icons/veltrane.ico")

configure_file("${CMAKE_CURRENT_LIST_DIR}/veltrane.rc.in" "${CMAKE_BINARY_DIR}/generated/veltrane.rc" @ONLY)
target_sources(veltrane PRIVATE "${CMAKE_BINARY_DIR}/generated/veltrane.rc")
set_source_files_properties("${CMAKE_BINARY_DIR}/generated/veltrane.rc" PROPERTIES OBJECT_DEPENDS "${VELTRANE_ICO}")

set_target_properties(veltrane PROPERTIES WIN32_EXECUTABLE TRUE) # WinMain, no console window

# Without these the program stops at start asking for libwinpthread-1.dll,
# libgcc_s_seh-1.dll and libstdc++-6.dll.
target_link_options(veltrane PRIVATE -static -static-libgcc -static-libstdc++)

# The program and its licence side by side at the top of the install folder.
set(CMAKE_INSTALL_BINDIR .)
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION . RENAME LICENSE.txt)

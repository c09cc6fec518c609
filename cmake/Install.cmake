# Install rules and packages. On Linux: the program, its desktop entry, AppStream
# metainfo and icons under the GNU directories, and a Debian package through
# CPack. On macOS the program is an app bundle, on Windows a GUI executable.

include(GNUInstallDirs)

set(VELTRANE_APP_ID "com.brannoch.Veltrane")
set(VELTRANE_HOMEPAGE "https://github.com/brannoch/veltrane")
# VELTRANE_ICON_SIZES comes from cmake/Embeds.cmake.

if(APPLE)
    set_target_properties(veltrane PROPERTIES
        OUTPUT_NAME Veltrane
        MACOSX_BUNDLE TRUE
        MACOSX_BUNDLE_BUNDLE_NAME "Veltrane"
        MACOSX_BUNDLE_GUI_IDENTIFIER "${VELTRANE_APP_ID}"
        MACOSX_BUNDLE_BUNDLE_VERSION "${PROJECT_VERSION}"
        MACOSX_BUNDLE_SHORT_VERSION_STRING "${PROJECT_VERSION}"
        MACOSX_BUNDLE_COPYRIGHT "Brannoch, GPL-3.0-or-later")
elseif(WIN32)
    include("${CMAKE_CURRENT_LIST_DIR}/WindowsApp.cmake")
endif()

install(TARGETS veltrane
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
    BUNDLE DESTINATION .)

if(UNIX AND NOT APPLE)
    install(FILES "${PROJECT_SOURCE_DIR}/packaging/linux/${VELTRANE_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
    install(FILES "${PROJECT_SOURCE_DIR}/packaging/linux/${VELTRANE_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
    foreach(size IN LISTS VELTRANE_ICON_SIZES)
        install(FILES "${PROJECT_SOURCE_DIR}/resources/icons/veltrane-${size}.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
            RENAME "${VELTRANE_APP_ID}.png")
    endforeach()
    # Where Debian keeps a package's licences, in its machine-readable form.
    install(FILES "${PROJECT_SOURCE_DIR}/packaging/linux/copyright"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/veltrane")
    include("${CMAKE_CURRENT_LIST_DIR}/LinuxDocumentation.cmake")
endif()

set(CPACK_PACKAGE_NAME "veltrane")
set(CPACK_PACKAGE_VENDOR "Brannoch")
set(CPACK_PACKAGE_CONTACT "Brannoch <brannoch@users.noreply.github.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL "${VELTRANE_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "download links to the offline installers of the Doved IPP library")
# Debian wants the lines of the description within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Veltrane shows one window with three platform columns (Windows, Macintosh,
Linux) of ten releases each. Pressing Generate in a row arms its link with
the address of that release's offline installer; clicking the link hands
the address to the default web browser, which downloads it.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(CPACK_GENERATOR "DEB")
    set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION "devel")
    set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
    # The libraries the binary links, found by dpkg-shlibdeps (libX11 among
    # them), and those the framework opens at run time: XShm (libXext), the
    # cursor, Xinerama and RandR libraries. No font: the panel's typeface is
    # compiled in.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libxext6, libxcursor1, libxinerama1, libxrandr2")
    # Links are opened through xdg-open; the framework falls back to other browsers.
    # Screen readers are served through atk-bridge, opened only when one listens.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, libatk-bridge2.0-0")
elseif(WIN32)
    include("${CMAKE_CURRENT_LIST_DIR}/WindowsPackage.cmake")
endif()

veltrane_reproducible_packages()
include(CPack)

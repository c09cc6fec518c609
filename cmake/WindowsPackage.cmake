# The Windows packages: an NSIS installer (into Program Files\Veltrane, with a
# Start-menu shortcut, the licence page and an uninstaller listed in Add/Remove
# Programs) and a portable ZIP of the program and its licence.

set(CPACK_GENERATOR "NSIS;ZIP")
set(CPACK_PACKAGE_FILE_NAME "Veltrane-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Veltrane")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Veltrane")
set(CPACK_PACKAGE_EXECUTABLES "veltrane" "Veltrane")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
set(CPACK_NSIS_PACKAGE_NAME "Veltrane")
set(CPACK_NSIS_DISPLAY_NAME "Veltrane")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_INSTALLED_ICON_NAME "veltrane.exe")
set(CPACK_NSIS_MUI_ICON "${VELTRANE_ICO}")
set(CPACK_NSIS_MUI_UNIICON "${VELTRANE_ICO}")
set(CPACK_NSIS_URL_INFO_ABOUT "${VELTRANE_HOMEPAGE}")
set(CPACK_NSIS_CONTACT "${CPACK_PACKAGE_CONTACT}")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# A 64-bit installer: the program is 64-bit only, and it writes the uninstall
# entry into the registry view that Add/Remove Programs shows for it.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")

# The Windows packages: an NSIS installer (into Program Files\Veltrane, with a
# Start-menu shortcut, the licence page and an uninstaller listed in Add/Remove
# Programs) and a portable ZIP of the program and its licence.

set(CPACK_GENERATOR "NSIS;ZIP")
set(CPACK_PACKAGE_FILE_NAME "Veltrane-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Veltrane")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Veltrane")
# The shortcut is made here rather than from CPACK_PACKAGE_EXECUTABLES, whose
# path would read $INSTDIR\.\veltrane.exe.
set(CPACK_NSIS_CREATE_ICONS_EXTRA "CreateShortCut '$SMPROGRAMS\\$STARTMENU_FOLDER\\Veltrane.lnk' '$INSTDIR\\veltrane.exe'")
# Run after the uninstaller has removed the program's own key: the vendor's key
# goes too when nothing else is in it.
set(CPACK_NSIS_DELETE_ICONS_EXTRA "Delete '$SMPROGRAMS\\$MUI_TEMP\\Veltrane.lnk'\nDeleteRegKey /ifempty SHCTX 'Software\\${CPACK_PACKAGE_VENDOR}'")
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
#
# The installer's own version resource, as its Properties show it; no toolkit
# footer; the licence (the GPL grants rights, it asks no agreement to use the
# program) read and passed with Next; and Run Veltrane on the finish page.
# NSIS's single quotes: CPack takes double ones apart.
set(veltrane_nsis_defines
    "Target amd64-unicode"
    "!include FileFunc.nsh"
    "VIProductVersion ${PROJECT_VERSION}.0"
    "VIFileVersion ${PROJECT_VERSION}.0"
    "VIAddVersionKey /LANG=1033 ProductName Veltrane"
    "VIAddVersionKey /LANG=1033 ProductVersion ${PROJECT_VERSION}"
    "VIAddVersionKey /LANG=1033 FileVersion ${PROJECT_VERSION}"
    "VIAddVersionKey /LANG=1033 FileDescription 'Veltrane ${PROJECT_VERSION} Setup'"
    "VIAddVersionKey /LANG=1033 CompanyName Brannoch"
    "VIAddVersionKey /LANG=1033 LegalCopyright 'Copyright (C) Brannoch, GPL-3.0-or-later'"
    "VIAddVersionKey /LANG=1033 OriginalFilename ${CPACK_PACKAGE_FILE_NAME}.exe"
    "BrandingText ' '"
    "!define MUI_LICENSEPAGE_BUTTON '$(^NextBtn)'"
    "!define MUI_LICENSEPAGE_TEXT_BOTTOM 'Veltrane is free software: the licence lets you share and change it, and using it needs no agreement. $(^ClickNext)'"
    "!define MUI_FINISHPAGE_RUN '$INSTDIR\\veltrane.exe'"
    "!define MUI_FINISHPAGE_RUN_TEXT 'Run Veltrane'")
list(JOIN veltrane_nsis_defines "\n" CPACK_NSIS_DEFINES)

# Neither installing over nor uninstalling a running program: Windows (and
# Wine) refuse to delete a running executable, so that comes first, and until it
# works the user is asked to close the program (silently: give up, status 2).
# Deleting it changes nothing either way: both go on to replace or remove it.
set(veltrane_nsis_check_running
    "IfFileExists '$INSTDIR\\veltrane.exe' 0 veltrane_not_running"
    "veltrane_check_running:"
    "ClearErrors"
    "Delete '$INSTDIR\\veltrane.exe'"
    "IfErrors 0 veltrane_not_running"
    "MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION 'Veltrane is running. Close it, then choose Retry.' /SD IDCANCEL IDRETRY veltrane_check_running"
    "Abort 'Veltrane is running: nothing was changed.'"
    "veltrane_not_running:")
list(JOIN veltrane_nsis_check_running "\n" CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS)
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "${CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS}")

# The uninstall entry as Add/Remove Programs reads it: DWORDs where it wants
# them, the size, the folder and a silent uninstall.
set(veltrane_uninstall_key "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}")
set(veltrane_nsis_entry
    "WriteRegDWORD SHCTX '${veltrane_uninstall_key}' NoModify 1"
    "WriteRegDWORD SHCTX '${veltrane_uninstall_key}' NoRepair 1"
    "WriteRegStr SHCTX '${veltrane_uninstall_key}' InstallLocation '$INSTDIR'"
    "WriteRegStr SHCTX '${veltrane_uninstall_key}' QuietUninstallString '$\\\"$INSTDIR\\Uninstall.exe$\\\" /S'"
    "\${GetSize} '$INSTDIR' '/S=0K' $0 $1 $2"
    "IntFmt $0 '0x%08X' $0"
    "WriteRegDWORD SHCTX '${veltrane_uninstall_key}' EstimatedSize $0")
list(JOIN veltrane_nsis_entry "\n" CPACK_NSIS_EXTRA_INSTALL_COMMANDS)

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
# No CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL: its step (in .onInit) asks
# whether to remove the old version, leaves the old uninstaller behind when the
# new install goes elsewhere, and stops a silent install at its "Uninstall
# failed." box. The install section removes the previous install instead (below).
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
# works the user is asked to close the program. Silently nothing is asked: the
# installer or uninstaller gives up, changing nothing, with status 2. Deleting
# it changes nothing either way: both go on to replace or remove it.
set(veltrane_nsis_give_up "Abort 'Veltrane is running: nothing was changed.'")
set(veltrane_nsis_check_running
    "IfFileExists '$INSTDIR\\veltrane.exe' 0 veltrane_not_running"
    "veltrane_check_running:"
    "ClearErrors"
    "Delete '$INSTDIR\\veltrane.exe'"
    "IfErrors 0 veltrane_not_running"
    "MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION 'Veltrane is running. Close it, then choose Retry.' /SD IDCANCEL IDRETRY veltrane_check_running"
    ${veltrane_nsis_give_up}
    "veltrane_not_running:")

# One Veltrane per machine (one uninstall entry, one shortcut): the previous
# install, found through its uninstall entry, is removed wherever it is, its
# own uninstaller included, and the new one goes where this installer was told
# (/D= or the folder page). Its uninstaller runs in place (_?=), so that its
# status is its own; it cannot delete itself there, which is done after it.
# It refuses while its program runs, and then the user is asked as above.
set(veltrane_uninstall_key "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}")
set(veltrane_nsis_remove_previous
    "ReadRegStr $R0 SHCTX '${veltrane_uninstall_key}' UninstallString"
    "StrCmp $R0 '' veltrane_no_previous"
    "StrCpy $R1 $R0 1"
    "StrCmp $R1 '$\\\"' 0 +2"
    "StrCpy $R0 $R0 -1 1"
    "IfFileExists $R0 0 veltrane_no_previous"
    "\${GetParent} $R0 $R2"
    "veltrane_remove_previous:"
    "ClearErrors"
    "ExecWait '$\\\"$R0$\\\" /S _?=$R2' $R1"
    "IfErrors veltrane_previous_failed"
    "StrCmp $R1 0 0 veltrane_previous_failed"
    "Delete $R0"
    "RMDir $R2"
    "Goto veltrane_no_previous"
    "veltrane_previous_failed:"
    "MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION 'The installed Veltrane in $R2 could not be removed. Close it if it runs, then choose Retry.' /SD IDCANCEL IDRETRY veltrane_remove_previous"
    ${veltrane_nsis_give_up}
    "veltrane_no_previous:")

list(JOIN veltrane_nsis_check_running "\n" CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS)
# Both in a section of their own before the packager's, which makes the install
# folder first: given up, the installer has changed nothing.
string(APPEND CPACK_NSIS_DEFINES "\nSection '-Veltrane before installing'\n${CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS}")
list(JOIN veltrane_nsis_remove_previous "\n" veltrane_nsis_remove_previous)
string(APPEND CPACK_NSIS_DEFINES "\n${veltrane_nsis_remove_previous}\nSectionEnd")

# The uninstall entry as Add/Remove Programs reads it: DWORDs where it wants
# them, the size, the folder and a silent uninstall.
set(veltrane_nsis_entry
    "WriteRegDWORD SHCTX '${veltrane_uninstall_key}' NoModify 1"
    "WriteRegDWORD SHCTX '${veltrane_uninstall_key}' NoRepair 1"
    "WriteRegStr SHCTX '${veltrane_uninstall_key}' InstallLocation '$INSTDIR'"
    "WriteRegStr SHCTX '${veltrane_uninstall_key}' QuietUninstallString '$\\\"$INSTDIR\\Uninstall.exe$\\\" /S'"
    "\${GetSize} '$INSTDIR' '/S=0K' $0 $1 $2"
    "IntFmt $0 '0x%08X' $0"
    "WriteRegDWORD SHCTX '${veltrane_uninstall_key}' EstimatedSize $0")
list(JOIN veltrane_nsis_entry "\n" CPACK_NSIS_EXTRA_INSTALL_COMMANDS)

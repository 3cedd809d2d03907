; QVX_Setup.exe: QVX_Server.exe with its language files and Setting\QVX_Server_Setting.exe, Portwright.exe with
; the driver package in Driver\, the probe in Tools\ and the README, Start-menu shortcuts for the
; server, the driver installer and the uninstaller, an uninstaller listed under Add or Remove
; Programs, and, as a choice, the start at logon. The finish page offers to start the server and to
; install the driver. /S installs with the default choices and starts nothing.
;
; makensis is given: VERSION (four numbers), SERVER_EXE, PORTWRIGHT_EXE, SETTING_EXE, PROBE_EXE, README,
; ICON, SOURCE_DIR, OUTFILE.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define PRODUCT "QVX Server"
!define PUBLISHER "Velmora Tech"
!define MENU_FOLDER "$SMPROGRAMS\QVX Server"
!define SERVER_LINK "QVX Server.lnk"
!define DRIVER_LINK "Board driver installer.lnk"
!define UNINSTALL_LINK "Uninstall QVX Server.lnk"
; The program's own keys are in the 32-bit view, where a 32-bit settings program finds them too.
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QVX Server"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "Velmora Server"
; The server's single-instance mutex: while it exists its files are in use.
!define SERVER_MUTEX "QVX_Server_20070625"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\QVX Server"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2007-2026 Velmora Tech. All rights reserved."

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
; Shown only to a user who installs by hand: /S skips every page.
!define MUI_FINISHPAGE_RUN "$INSTDIR\QVX_Server.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start QVX Server now"
!define MUI_FINISHPAGE_SHOWREADME ""
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Install the board driver now"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION InstallDriver
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Replacing or removing the files of a running server fails half way (or, under some systems, pulls
; them from under it): ask for its Exit first. Exit status 2 tells a deployment script why.
!macro RefuseWhileServerRuns
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${SERVER_MUTEX}") p .r0'
  ${If} $0 P<> 0
    System::Call 'kernel32::CloseHandle(p r0)'
    MessageBox MB_OK|MB_ICONSTOP "QVX Server is running. Choose Exit in its tray menu, then try again." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
!macroend

; Portwright asks for administrator rights itself; the shell's "runas" makes the prompt come up.
Function InstallDriver
  ExecShell "runas" "$INSTDIR\Driver\Portwright.exe"
FunctionEnd

Function .onInit
  !insertmacro RefuseWhileServerRuns
FunctionEnd

Function un.onInit
  !insertmacro RefuseWhileServerRuns
FunctionEnd

Section "QVX Server and the driver installer" SecServer
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "/oname=QVX_Server.exe" "${SERVER_EXE}"
  File "${SOURCE_DIR}/Deutsch.lng"
  File "${SOURCE_DIR}/English.lng"
  File "/oname=README.md" "${README}"
  SetOutPath "$INSTDIR\Tools"
  File "/oname=qvx_probe.exe" "${PROBE_EXE}"
  SetOutPath "$INSTDIR\Setting"
  File "/oname=QVX_Server_Setting.exe" "${SETTING_EXE}"
  SetOutPath "$INSTDIR\Driver"
  File "/oname=Portwright.exe" "${PORTWRIGHT_EXE}"
  File "${SOURCE_DIR}/VelmoraDevice.inf"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; A shortcut starts in the output folder of the moment.
  SetShellVarContext all
  CreateDirectory "${MENU_FOLDER}"
  SetOutPath "$INSTDIR"
  CreateShortCut "${MENU_FOLDER}\${SERVER_LINK}" "$INSTDIR\QVX_Server.exe"
  SetOutPath "$INSTDIR\Driver"
  CreateShortCut "${MENU_FOLDER}\${DRIVER_LINK}" "$INSTDIR\Driver\Portwright.exe"
  SetOutPath "$INSTDIR"
  CreateShortCut "${MENU_FOLDER}\${UNINSTALL_LINK}" "$INSTDIR\Uninstall.exe"

  SetRegView 32
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\QVX_Server.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The value the server's AutoRun command writes: the quoted path, so a path with spaces cannot start
; another program.
Section "Start QVX Server when a user logs on" SecAutoRun
  SetRegView 32
  WriteRegStr HKLM "${RUN_KEY}" "${RUN_VALUE}" '"$INSTDIR\QVX_Server.exe"'
SectionEnd

; Only what the installer put there goes: a folder is removed only when nothing else is left in it,
; so an install into a folder of other files takes none of them along. The user's calibration file
; in the documents folder stays.
Section "Uninstall"
  SetRegView 32
  ; The start at logon is removed only when it starts this copy.
  ReadRegStr $0 HKLM "${RUN_KEY}" "${RUN_VALUE}"
  ${If} $0 == '"$INSTDIR\QVX_Server.exe"'
    DeleteRegValue HKLM "${RUN_KEY}" "${RUN_VALUE}"
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  SetShellVarContext all
  Delete "${MENU_FOLDER}\${SERVER_LINK}"
  Delete "${MENU_FOLDER}\${DRIVER_LINK}"
  Delete "${MENU_FOLDER}\${UNINSTALL_LINK}"
  RMDir "${MENU_FOLDER}"

  Delete "$INSTDIR\QVX_Server.exe"
  Delete "$INSTDIR\Deutsch.lng"
  Delete "$INSTDIR\English.lng"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\Tools\qvx_probe.exe"
  RMDir "$INSTDIR\Tools"
  Delete "$INSTDIR\Setting\QVX_Server_Setting.exe"
  RMDir "$INSTDIR\Setting"
  Delete "$INSTDIR\Driver\Portwright.exe"
  Delete "$INSTDIR\Driver\VelmoraDevice.inf"
  RMDir "$INSTDIR\Driver"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd

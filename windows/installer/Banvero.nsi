; The Windows installer of the suite: one program folder, the info tip
; registered and bound to string files, string files opened by the editor,
; Start-menu entries and an uninstaller that removes only what this installer
; added. Built by make-installer.sh, which passes:
;   VERSION, VERSION4 (four numbers), OUTFILE, FILES_NSH (File lines),
;   UNFILES_NSH (Delete/RMDir lines), and HAVE_FLASH / HAVE_MANUAL /
;   HAVE_INFOTIP when those parts are in the program folder.
; User data is kept: Banvero.ini (beside the program or in %APPDATA%) and any
; file the user saved into the program folder.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh

!define PRODUCT "Banvero"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Banvero"
!define APP_PATHS_KEY "Software\Microsoft\Windows\CurrentVersion\App Paths\Banvero.exe"
!define FILE_CLASS "Banvero.StringFile"
; ".$$$" and ".$$1" ($$ is one dollar sign in NSIS strings).
!define EXT_MAIN ".$$$$$$"
!define EXT_SECOND ".$$$$1"
!define INFOTIP_CLSID "{5D3A7E23-4C1B-4F6A-9E2D-71B8C4A0F310}"
!define QUERYINFO_SHELLEX "shellex\{00021500-0000-0000-C000-000000000046}"
!define STARTMENU "$SMPROGRAMS\Banvero"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Banvero"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "Banvero developers"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Banvero developers"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

LangString InfoTipFailed ${LANG_ENGLISH} "The info tip (BV_InfoTip.dll) could not be registered. Everything else is installed."
LangString InfoTipFailed ${LANG_RUSSIAN} "Не удалось зарегистрировать всплывающую подсказку (BV_InfoTip.dll). Всё остальное установлено."
LangString KeptData ${LANG_ENGLISH} "Kept (your data): $INSTDIR"
LangString KeptData ${LANG_RUSSIAN} "Оставлено (ваши данные): $INSTDIR"

Function .onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

; Lets Explorer see the new or removed file types at once.
!macro NotifyShellOfAssociations
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

Section "Install"
  SetOutPath "$INSTDIR"
  !include "${FILES_NSH}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The editor's place, also read by the stand-alone Flash Sender.
  WriteRegStr HKLM "${APP_PATHS_KEY}" "" "$INSTDIR\Banvero.exe"
  WriteRegStr HKLM "${APP_PATHS_KEY}" "Path" "$INSTDIR\"

  ; String files and their companions open in the editor.
  WriteRegStr HKCR "${FILE_CLASS}" "" "Banvero string File"
  WriteRegStr HKCR "${FILE_CLASS}\DefaultIcon" "" "$INSTDIR\Banvero.exe,0"
  WriteRegStr HKCR "${FILE_CLASS}\shell\open\command" "" '"$INSTDIR\Banvero.exe" "%1"'
  WriteRegStr HKCR "${EXT_MAIN}" "" "${FILE_CLASS}"
  WriteRegStr HKCR "${EXT_SECOND}" "" "${FILE_CLASS}"

!ifdef HAVE_INFOTIP
  ; The system's registration tool, as the DLL's own registration expects.
  ClearErrors
  ExecWait '"$SYSDIR\regsvr32.exe" /s "$INSTDIR\BV_InfoTip.dll"' $0
  ${If} ${Errors}
  ${OrIf} $0 != 0
    DetailPrint "regsvr32 BV_InfoTip.dll: $0"
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(InfoTipFailed)" /SD IDOK
    SetErrorLevel 3
  ${Else}
    WriteRegStr HKCR "${EXT_MAIN}\${QUERYINFO_SHELLEX}" "" "${INFOTIP_CLSID}"
  ${EndIf}
!endif

  CreateDirectory "${STARTMENU}"
  CreateShortCut "${STARTMENU}\Banvero.lnk" "$INSTDIR\Banvero.exe"
!ifdef HAVE_FLASH
  CreateShortCut "${STARTMENU}\Flash Sender.lnk" "$INSTDIR\bv-flash.exe"
!endif
!ifdef HAVE_MANUAL
  CreateShortCut "${STARTMENU}\Banvero Manual.lnk" "$INSTDIR\manual\index.html"
!endif
  CreateShortCut "${STARTMENU}\Uninstall Banvero.lnk" "$INSTDIR\Uninstall.exe"

  ; Add/Remove programs.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Banvero developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Banvero.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  !insertmacro NotifyShellOfAssociations
SectionEnd

Section "Uninstall"
!ifdef HAVE_INFOTIP
  ExecWait '"$SYSDIR\regsvr32.exe" /s /u "$INSTDIR\BV_InfoTip.dll"' $0
  DetailPrint "regsvr32 /u BV_InfoTip.dll: $0"
!endif
  DeleteRegKey HKCR "${EXT_MAIN}\${QUERYINFO_SHELLEX}"
  DeleteRegKey /ifempty HKCR "${EXT_MAIN}\shellex"
  ; The extensions lose their class only while it is still ours: another
  ; program may have taken them over since.
  ReadRegStr $0 HKCR "${EXT_MAIN}" ""
  ${If} $0 == "${FILE_CLASS}"
    DeleteRegValue HKCR "${EXT_MAIN}" ""
  ${EndIf}
  DeleteRegKey /ifempty HKCR "${EXT_MAIN}"
  ReadRegStr $0 HKCR "${EXT_SECOND}" ""
  ${If} $0 == "${FILE_CLASS}"
    DeleteRegValue HKCR "${EXT_SECOND}" ""
  ${EndIf}
  DeleteRegKey /ifempty HKCR "${EXT_SECOND}"
  DeleteRegKey HKCR "${FILE_CLASS}"
  DeleteRegKey HKLM "${APP_PATHS_KEY}"

  Delete "${STARTMENU}\Banvero.lnk"
  Delete "${STARTMENU}\Flash Sender.lnk"
  Delete "${STARTMENU}\Banvero Manual.lnk"
  Delete "${STARTMENU}\Uninstall Banvero.lnk"
  RMDir "${STARTMENU}"

  ; Only the files this installer put there; the folder goes when nothing
  ; of the user's is left in it.
  !include "${UNFILES_NSH}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  ${If} ${FileExists} "$INSTDIR\*.*"
    DetailPrint "$(KeptData)"
  ${EndIf}

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  !insertmacro NotifyShellOfAssociations
SectionEnd

; The Windows installer: 64-bit, per user (no administrator rights), under
; %LOCALAPPDATA%\Programs\TALVEX Treasury Terminal, with a Start-menu entry and an uninstaller
; registered under HKCU.
;
; Built by scripts/package-windows.sh:
;   makensis -DVERSION=1.4.1 -DFILES=<files.nsh> -DPROGRAM=talvex-desktop-wallet.exe
;            -DOUTFILE=<setup.exe> installer.nsi
; FILES is written by the build: one `File "<path>"` line per file of the program folder (the
; program, WebView2Loader.dll when the build has it), so this script names no file itself.
;
; "/P" (passive), as the updater starts it: the progress page only, no questions, and the
; program is started again when the files are in place. "/S" is NSIS's silent mode.
!addincludedir "${__FILEDIR__}"
Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!ifndef VERSION
  !error "VERSION is not defined"
!endif
!ifndef FILES
  !error "FILES (the build's list of program files) is not defined"
!endif
!ifndef PROGRAM
  !define PROGRAM "talvex-desktop-wallet.exe"
!endif
!ifndef OUTFILE
  !define OUTFILE "talvex-${VERSION}-setup.exe"
!endif
!define PRODUCT "TALVEX Treasury Terminal"
!define PUBLISHER "TALVEX"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\talvex-desktop-wallet"

!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "x64.nsh"
!include "webview2_runtime.nsh"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
AutoCloseWindow false

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

Var Passive

Page directory SkipWhenPassive
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${PRODUCT} needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  StrCpy $Passive 0
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/P" $R1
  ${IfNot} ${Errors}
    StrCpy $Passive 1
    SetAutoClose true
  ${EndIf}
  ; The WebView2 runtime check (webview2_runtime.nsh) runs here, before anything is written.
  !insertmacro TALVEX_CHECK_WEBVIEW2_RUNTIME
FunctionEnd

Function SkipWhenPassive
  ${If} $Passive == 1
    Abort
  ${EndIf}
FunctionEnd

; The updater starts this installer and ends at once; the program file stays in use for a
; moment. Wait up to 30 s for it to be free rather than ask the user to retry.
Function WaitForProgramToClose
  ${IfNot} ${FileExists} "$INSTDIR\${PROGRAM}"
    Return
  ${EndIf}
  StrCpy $R1 0
  ${Do}
    ClearErrors
    FileOpen $R0 "$INSTDIR\${PROGRAM}" a
    ${IfNot} ${Errors}
      FileClose $R0
      ${Break}
    ${EndIf}
    IntOp $R1 $R1 + 1
    ${If} $R1 >= 300
      ${Break}
    ${EndIf}
    Sleep 100
  ${Loop}
FunctionEnd

Section "Program" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  Call WaitForProgramToClose
  SetOverwrite on
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $R0 $R1 $R2
  IntFmt $R0 "0x%08X" $R0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$R0"
SectionEnd

Function .onInstSuccess
  ${If} $Passive == 1
    Exec '"$INSTDIR\${PROGRAM}"'
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; The user's data (the vault and history in the profile's .talvex folder) is not the
  ; program's to remove.
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  !include "${FILES}.uninstall"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

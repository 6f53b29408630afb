; The installer's check for the WebView2 runtime (installer.nsi runs the macro first in
; .onInit, before anything is written). UTF-8 with a byte-order mark, for the Chinese text.
;   Call TalvexWebView2RuntimeVersion   ; pushes the runtime's version, or "" when there is none
;   Call TalvexWebView2RuntimeUsable    ; pushes 1 when it is there and new enough, else 0
;   !insertmacro TALVEX_CHECK_WEBVIEW2_RUNTIME
;       tells the user when the runtime is missing or too old and offers its download page;
;       asks nothing in passive (/P, the updater's) or silent (/S) mode: the program itself says
;       the same when it starts without a runtime. The install goes on either way.
;
; The runtime documents its install marker as the value "pv" (its version) under
;   per machine, 64-bit Windows: HKLM\SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}
;   per user:                    HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}
; where a missing, empty or "0.0.0.0" value means not installed. The program needs 110.0.1587.40
; or newer (the first with custom-scheme registration), the same floor as its own start-up check
; (src/shell/webview2/shell_webview2.cpp).
!include "WordFunc.nsh"

!define TALVEX_WEBVIEW2_CLIENT "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define TALVEX_WEBVIEW2_MINIMUM "110.0.1587.40"
!define TALVEX_WEBVIEW2_DOWNLOAD "https://developer.microsoft.com/microsoft-edge/webview2/"

Function TalvexWebView2RuntimeVersion
  Push $0
  SetRegView 64
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\Clients\${TALVEX_WEBVIEW2_CLIENT}" "pv"
  SetRegView default
  StrCmp $0 "" per_user
  StrCmp $0 "0.0.0.0" per_user found
per_user:
  ReadRegStr $0 HKCU "Software\Microsoft\EdgeUpdate\Clients\${TALVEX_WEBVIEW2_CLIENT}" "pv"
  StrCmp $0 "0.0.0.0" 0 found
  StrCpy $0 ""
found:
  Exch $0
FunctionEnd

Function TalvexWebView2RuntimeUsable
  Push $0
  Push $1
  Call TalvexWebView2RuntimeVersion
  Pop $0
  StrCmp $0 "" too_old
  ${VersionCompare} $0 "${TALVEX_WEBVIEW2_MINIMUM}" $1
  StrCmp $1 "2" too_old
  StrCpy $1 "1"
  Goto done
too_old:
  StrCpy $1 "0"
done:
  ; the answer on the stack, $0 and $1 as they were
  Exch $1
  Exch
  Pop $0
FunctionEnd

Function TalvexCheckWebView2Runtime
  Push $0
  Call TalvexWebView2RuntimeUsable
  Pop $0
  StrCmp $0 "1" done
  MessageBox MB_YESNO|MB_ICONEXCLAMATION "本程序需要 Microsoft Edge WebView2 运行时来显示窗口，但本机未安装该运行时或其版本过旧。$\n是否现在打开下载页面？安装将继续；请在启动本程序前安装该运行时。$\n$\nThis program needs the Microsoft Edge WebView2 Runtime to show its window, and this computer does not have it, or has a version that is too old.$\nOpen the download page now? Setup goes on; install the runtime before starting the program." /SD IDNO IDNO done
  ExecShell "open" "${TALVEX_WEBVIEW2_DOWNLOAD}"
done:
  Pop $0
FunctionEnd

!macro TALVEX_CHECK_WEBVIEW2_RUNTIME
  ${If} $Passive != 1
  ${AndIfNot} ${Silent}
    Call TalvexCheckWebView2Runtime
  ${EndIf}
!macroend

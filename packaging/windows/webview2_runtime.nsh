; The installer's check for the WebView2 runtime, run first in .onInit (installer.nsi).
; The window needs the Evergreen WebView2 runtime; the check (and what the installer does
; when the runtime is missing) belongs to the WebView2 shell and goes here.
!macro TALVEX_CHECK_WEBVIEW2_RUNTIME
!macroend

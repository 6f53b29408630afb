// Reference: a bare WebKitGTK window serving the same UI files from memory through a custom
// scheme, exiting at the page's first message. Usage: bare_webview
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "app/host.h"
#include "probe.h"

namespace {

// Strips every leading slash, so "//index.html" becomes "index.html", and maps an empty path to
// index.html; an unknown asset finishes with a not-found error.
void serve(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";
  auto asset = talvex::app::find_ui_asset(path);
  if (!asset) {
    GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
    webkit_uri_scheme_request_finish_error(request, e);
    g_error_free(e);
    return;
  }
  // No destroy function is passed, so the stream reads the asset's bytes without freeing them.
  GInputStream* s = g_memory_input_stream_new_from_data(asset->data,
                                                        static_cast<gssize>(asset->size), nullptr);
  webkit_uri_scheme_request_finish(request, s, static_cast<gint64>(asset->size), asset->mime);
  g_object_unref(s);
}

// The page's first message ends the process: report_and_exit never returns, so no value is
// returned here.
gboolean on_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer) {
  talvex::bench::report_and_exit();
}

}  // namespace

int main() {
  gtk_init(nullptr, nullptr);
  WebKitWebContext* ctx = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(ctx, "app", serve, nullptr, nullptr);
  // Marking "app" secure lets the page loaded from it count as a secure origin.
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(ctx), "app");
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "talvex", nullptr);
  // The "::talvex" detail matches the handler name registered just above.
  g_signal_connect(ucm, "script-message-with-reply-received::talvex", G_CALLBACK(on_message),
                   nullptr);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx,
                                            "user-content-manager", ucm, nullptr));
  GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(win), 1024, 740);
  gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, "app://localhost/index.html");
  gtk_widget_show_all(win);
  // Runs until on_message exits the process.
  gtk_main();
  return 0;
}

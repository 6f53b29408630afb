// GTK3 + WebKitGTK 4.1 shell.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "shell/shell.h"

namespace talvex::shell {

namespace {

// State of the one running window. config is borrowed from run's caller and must outlive the main
// loop; run fills in the other pointers.
struct App {
  const Config* config = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitWebContext* context = nullptr;
  WebKitUserContentManager* content = nullptr;
};

// The body moves into a heap string that the GBytes owns and deletes when its last reference
// drops, so the stream may outlive this call.
void finish_with(WebKitURISchemeRequest* request, SchemeResponse response) {
  auto* body = new std::string(std::move(response.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* r =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(
      r, static_cast<guint>(response.status),
      response.reason.empty() ? nullptr : response.reason.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    // A Content-Type header also sets the response's content type, which WebKit keeps apart from
    // the header list.
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(r, value.c_str());
    }
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(r, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, r);
  // These unrefs drop only this function's references; the response and request hold their own.
  g_object_unref(r);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// --- app:// : the built-in UI files, from memory -------------------------------------------

void serve_app(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<App*>(data);
  // Leading slashes are stripped, so "/index.html" looks up "index.html"; an empty path serves the
  // configured entry page.
  std::string path = webkit_uri_scheme_request_get_path(request);
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = app->config->entry_page;
  std::optional<Asset> asset = app->config->find_asset(path);
  if (!asset) {
    // An unknown asset ends the request with an error rather than a 404 response.
    GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
    webkit_uri_scheme_request_finish_error(request, e);
    g_error_free(e);
    return;
  }
  // No destroy function: the asset bytes are not copied or freed here, so they must stay valid for
  // as long as WebKit reads the stream.
  GInputStream* stream = g_memory_input_stream_new_from_data(asset->data,
                                                             static_cast<gssize>(asset->size),
                                                             nullptr);
  WebKitURISchemeResponse* r =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset->size));
  webkit_uri_scheme_response_set_status(r, 200, "OK");
  webkit_uri_scheme_response_set_content_type(r, asset->mime);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset->mime);
  // The policy header is sent only when one is configured; nosniff keeps the engine from guessing
  // a type other than asset->mime.
  if (!app->config->content_security_policy.empty()) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                app->config->content_security_policy.c_str());
  }
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(r, headers);
  webkit_uri_scheme_request_finish_with_response(request, r);
  g_object_unref(r);
  g_object_unref(stream);
}

// --- custom schemes answered from worker threads ------------------------------------------

struct Pending {
  // Holds the reference taken in serve_custom, released in finish_on_main.
  WebKitURISchemeRequest* request;
  SchemeResponse response;
};

gboolean finish_on_main(gpointer data) {
  // The unique_ptr frees the Pending once the request is finished.
  std::unique_ptr<Pending> p(static_cast<Pending*>(data));
  finish_with(p->request, std::move(p->response));
  g_object_unref(p->request);
  return G_SOURCE_REMOVE;
}

void serve_custom(WebKitURISchemeRequest* request, gpointer data) {
  auto* handler = static_cast<const SchemeHandler*>(data);
  // The extra reference keeps the request alive while the handler answers, possibly later and from
  // another thread; a handler that never calls back leaves the request and this reference in
  // place.
  g_object_ref(request);
  (*handler)(webkit_uri_scheme_request_get_uri(request), [request](SchemeResponse response) {
    // Requests must be finished on the thread that runs the main loop.
    g_main_context_invoke(nullptr, finish_on_main, new Pending{request, std::move(response)});
  });
}

// --- the message channel ------------------------------------------------------------------

// The running window, or null; read and written on the main loop only.
App* g_app = nullptr;
// Set by quit_on_main and returned by run; stays 0 when the window is closed without quit().
int g_exit_code = 0;

// The reply's value is a JS string holding the JSON text: the page parses it itself, because
// the engine's JSON-to-object conversion would not keep members in the order the host wrote.
void answer_message(JSCContext* ctx, WebKitScriptMessageReply* reply, const MessageAnswer& answer) {
  // The bytes are copied into a GBytes and become a JS string, which the page then parses as JSON.
  if (answer.ok) {
    GBytes* bytes = g_bytes_new(answer.json.data(), answer.json.size());
    JSCValue* result = jsc_value_new_string_from_bytes(ctx, bytes);
    g_bytes_unref(bytes);
    webkit_script_message_reply_return_value(reply, result);
    g_object_unref(result);
  } else {
    // The page's call fails with answer.error as its message.
    webkit_script_message_reply_return_error_message(reply, answer.error.c_str());
  }
}

// A message answered later: the reply and the page's context are kept until then.
struct LateReply {
  // Both pointers hold references taken in on_message and released in finish_late_reply.
  JSCContext* ctx;
  WebKitScriptMessageReply* reply;
  MessageAnswer answer;
};

gboolean finish_late_reply(gpointer data) {
  std::unique_ptr<LateReply> late(static_cast<LateReply*>(data));
  answer_message(late->ctx, late->reply, late->answer);
  webkit_script_message_reply_unref(late->reply);
  g_object_unref(late->ctx);
  return G_SOURCE_REMOVE;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* app = static_cast<App*>(data);
  JSCContext* ctx = jsc_value_get_context(value);
  // A message that is not a string is answered at once with an error, and config->on_message is
  // not called.
  if (!jsc_value_is_string(value)) {
    answer_message(ctx, reply,
                   MessageAnswer{false, {}, "invalid request: the message is not a JSON text"});
    return TRUE;
  }
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // The length is taken from the bytes, so embedded NULs survive; a null pointer yields an empty
  // request.
  const std::string request(text == nullptr ? "" : text, size);
  g_bytes_unref(bytes);
  auto* late =
      new LateReply{JSC_CONTEXT(g_object_ref(ctx)), webkit_script_message_reply_ref(reply), {}};
  // The atomic exchange lets only the first call of finish take the LateReply; later calls, from
  // any thread, do nothing. If finish is never called, the LateReply and its references are never
  // released.
  auto once = std::make_shared<std::atomic<LateReply*>>(late);
  Reply finish = [once](MessageAnswer answer) {
    LateReply* mine = once->exchange(nullptr);
    if (mine == nullptr) return;  // answered already
    mine->answer = std::move(answer);
    // Always through the main loop, also when answered at once on it: one path for both.
    g_main_context_invoke(nullptr, finish_late_reply, mine);
  };
  app->config->on_message(request, finish);
  // TRUE tells WebKit that the reply is this handler's to send.
  return TRUE;
}

// --- events to the page -------------------------------------------------------------------

struct Event {
  // name is the event's name; json is its payload as JSON text.
  std::string name;
  std::string json;
};

// The event travels as call arguments, never as script text: the function body is constant.
constexpr const char* kEventBody =
    "const f = window[fn];\n"
    "if (typeof f === 'function') f(name, JSON.parse(payload));";

gboolean deliver_event(gpointer data) {
  std::unique_ptr<Event> event(static_cast<Event*>(data));
  // An event arriving after the window is gone (g_app cleared) is dropped.
  if (g_app == nullptr || g_app->view == nullptr) return G_SOURCE_REMOVE;
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "fn", "s", kEventFunction);
  g_variant_dict_insert(&args, "name", "s", event->name.c_str());
  g_variant_dict_insert(&args, "payload", "s", event->json.c_str());
  // The body length -1 means NUL-terminated; with no callback the result and any script error are
  // ignored. The page's global function named by kEventFunction gets the name and the parsed
  // payload, and a missing function ignores the event.
  webkit_web_view_call_async_javascript_function(g_app->view, kEventBody, -1,
                                                 g_variant_dict_end(&args), nullptr, nullptr,
                                                 nullptr, nullptr, nullptr);
  return G_SOURCE_REMOVE;
}

gboolean quit_on_main(gpointer data) {
  // The code is always recorded, but the loop is quit only while run has a window up; after the
  // window is destroyed, g_app is null and nothing more is needed.
  g_exit_code = GPOINTER_TO_INT(data);
  if (g_app != nullptr) gtk_main_quit();
  return G_SOURCE_REMOVE;
}

// --- navigation ---------------------------------------------------------------------------

bool is_app_uri(const char* uri) {
  return uri != nullptr && g_str_has_prefix(uri, "app://localhost/");
}

void open_externally(const char* uri) {
  if (uri == nullptr) return;
  // Only http and https addresses leave the app; any other scheme is dropped silently.
  if (!g_str_has_prefix(uri, "https://") && !g_str_has_prefix(uri, "http://")) return;
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
    // On failure the call has set error, so its message is there to print.
    std::fprintf(stderr, "cannot open %s in the browser: %s\n", uri, error->message);
    g_error_free(error);
  }
}

// window.open (allowed only from a user gesture, see the settings below) asks for a new view:
// the page gets none; an http(s) address goes to the system browser instead.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  // Returning null refuses the page a new view.
  open_externally(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  return nullptr;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // Response decisions, such as what to do with a MIME type, are left to WebKit's default
  // handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* req = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(req);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // A link that asks for a new window goes to the system browser, never a second view.
    open_externally(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // App addresses and about:blank load in the view as asked.
  if (is_app_uri(uri) || g_strcmp0(uri, "about:blank") == 0) return FALSE;
  // Sub-frame loads of our own schemes are fine; the main frame never leaves the app.
  if (!webkit_navigation_action_is_redirect(action) &&
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    // Only a link click that is not a redirect opens in the browser; every other outside
    // navigation simply stops.
    open_externally(uri);
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// --- automation (test builds) -------------------------------------------------------------

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  // Automation drives the existing view; no second view is created.
  return static_cast<App*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* app = static_cast<App*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app->config->app_name.c_str());
  // The version reported to automation is fixed at 1.0.0.
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), app);
}

// Decodes each PNG and gives the window the list; an image that does not decode is left out.
void set_window_icons(GtkWindow* window, const std::vector<std::string_view>& pngs) {
  GList* list = nullptr;
  for (std::string_view png : pngs) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) continue;
    const gboolean wrote = gdk_pixbuf_loader_write(
        loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
    // Closing once even after a failed write leaves the loader finished before its unref.
    const gboolean closed = gdk_pixbuf_loader_close(loader, nullptr);  // always, once
    if (GdkPixbuf* image = wrote && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) {
      // The pixbuf belongs to the loader, so a reference is taken before the loader goes.
      list = g_list_append(list, g_object_ref(image));
    }
    g_object_unref(loader);
  }
  if (list != nullptr) gtk_window_set_icon_list(window, list);
  // GTK copies the list and refs its members, so this list and its references are released here.
  g_list_free_full(list, g_object_unref);
}

}  // namespace

// Callable from any thread: the event is queued to the main loop and sent from there.
void emit_event(std::string name, std::string json) {
  // g_variant_dict_insert needs valid UTF-8: anything else is replaced, never sent raw.
  auto valid = [](std::string& text) {
    // An embedded NUL is handled too, because deliver_event passes the strings as C strings, which
    // would end at the NUL.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) ||
        text.find('\0') != std::string::npos) {
      gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
      text = fixed;
      g_free(fixed);
    }
  };
  valid(name);
  valid(json);
  g_main_context_invoke(nullptr, deliver_event, new Event{std::move(name), std::move(json)});
}

// Callable from any thread; the code takes effect on the main loop.
void quit(int code) { g_main_context_invoke(nullptr, quit_on_main, GINT_TO_POINTER(code)); }

// Sets up the context, schemes, message channel, view and window, then blocks in gtk_main until
// the window is destroyed or quit() is called, and returns the recorded exit code.
int run(const Config& config) {
  g_set_prgname(config.app_name.c_str());
  g_set_application_name(config.app_name.c_str());
  // Without a display, initialisation fails and run returns 1 before anything is created.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "error while running the application: cannot open the display\n");
    return 1;
  }

  App app;
  app.config = &config;
  app.context = webkit_web_context_new();
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(app.context);
  // &app lives on run's stack, valid only while run is inside the main loop.
  webkit_web_context_register_uri_scheme(app.context, "app", serve_app, &app, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
  for (const auto& [scheme, handler] : config.schemes) {
    // The handler pointer points into config.schemes, so that map must not change while run runs.
    webkit_web_context_register_uri_scheme(app.context, scheme.c_str(), serve_custom,
                                           const_cast<SchemeHandler*>(&handler), nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  }
  if (config.automation) {
    webkit_web_context_set_automation_allowed(app.context, TRUE);
    g_signal_connect(app.context, "automation-started", G_CALLBACK(on_automation_started), &app);
  }

  app.content = webkit_user_content_manager_new();
  // A null world name uses the default script world.
  webkit_user_content_manager_register_script_message_handler_with_reply(app.content,
                                                                         kMessageChannel, nullptr);
  g_signal_connect(app.content,
                   (std::string("script-message-with-reply-received::") + kMessageChannel).c_str(),
                   G_CALLBACK(on_message), &app);

  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  app.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.context,
                                          "user-content-manager", app.content,
                                          "website-policies", policies,
                                          "is-controlled-by-automation",
                                          config.automation ? TRUE : FALSE, nullptr));
  g_object_unref(policies);
  WebKitSettings* settings = webkit_web_view_get_settings(app.view);
  webkit_settings_set_enable_developer_extras(settings, config.automation ? TRUE : FALSE);
  // Scripts can open windows only from a user gesture; see on_create.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  g_signal_connect(app.view, "decide-policy", G_CALLBACK(on_decide_policy), &app);
  g_signal_connect(app.view, "create", G_CALLBACK(on_create), &app);

  app.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(app.window), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(app.window), config.width, config.height);
  gtk_window_set_position(GTK_WINDOW(app.window), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(app.window), TRUE);
  gtk_window_set_decorated(GTK_WINDOW(app.window), TRUE);
  set_window_icons(GTK_WINDOW(app.window), config.icons);
  gtk_widget_set_name(app.window, "main");
  gtk_container_add(GTK_CONTAINER(app.window), GTK_WIDGET(app.view));
  // Events still queued when the window goes are dropped.
  g_signal_connect(app.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { g_app = nullptr; }),
                   nullptr);
  // Destroying the window also ends gtk_main.
  g_signal_connect(app.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  const std::string entry = std::string(kAppOrigin) + "/" + config.entry_page;
  webkit_web_view_load_uri(app.view, entry.c_str());
  gtk_widget_show_all(app.window);
  gtk_window_present(GTK_WINDOW(app.window));
  // Set just before the loop, so events queued earlier are delivered once it runs.
  g_app = &app;
  gtk_main();
  // Cleared after the loop, so events still queued are dropped.
  g_app = nullptr;

  g_object_unref(app.content);
  g_object_unref(app.context);
  return g_exit_code;
}

}  // namespace talvex::shell

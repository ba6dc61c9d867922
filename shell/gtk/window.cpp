#include "backend.hpp"
#include "present_time.hpp"
#include "site_window/browser_key_input.hpp"
#include "site_window/find_bar.hpp"
#include "site_window/kept_state.hpp"
#include "site_window/new_window_requests.hpp"
#include "site_window/page_notifications.hpp"
#include "site_window/page_watch.hpp"
#include "unreachable_site.hpp"
#include "window_address.hpp"
#include "window_title.hpp"

namespace shell::gtk {

namespace {

std::string host_of(const std::string& address) {
  GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return {};
  const char* host = g_uri_get_host(uri);
  std::string text = host ? host : "";
  g_uri_unref(uri);
  return text;
}

}  // namespace

GtkWebWindow::GtkWebWindow(GtkApp& app, const WindowDef& def)
    : app_(app),
      label_(def.label),
      shows_assets_(window_address(def.url, app.names().asset_origin()).asset_page),
      start_address_(window_address(def.url, app.names().asset_origin()).address),
      conduct_(shows_assets_ ? SiteConduct{} : def.conduct),
      site_host_(host_of(start_address_)),
      named_for_(def.title) {
  build_view(def, nullptr);
  // The load goes out first: the engine starts its page process on it, and
  // everything below can be made while that process starts. Only session
  // cookies kept by the last run hold it, for the few milliseconds they
  // take to go back.
  app_.first_load(web_view_, label_, start_address_);
  build_window(def, false);
  // The program's own window keeps the name it was given, whatever the page's title.
  g_signal_connect_swapped(web_view_, "notify::title", G_CALLBACK(+[](GtkWebWindow* self) {
                             const char* title = webkit_web_view_get_title(self->web_view_);
                             self->app_.trace(self->label_,
                                              std::string("name kept, not the title ") + (title ? title : ""));
                           }),
                           this);
}

GtkWebWindow::GtkWebWindow(GtkApp& app, const WindowDef& def, GtkWebWindow& opener)
    : app_(app),
      label_(def.label),
      shows_assets_(false),
      conduct_(opener.conduct_),
      site_host_(opener.site_host_),
      opener_label_(opener.label_),
      named_for_(opener.named_for_) {
  build_view(def, opener.web_view_);
  // The size of its text follows the program's, as a browser's new tab does.
  webkit_web_view_set_zoom_level(web_view_, webkit_web_view_get_zoom_level(opener.web_view_));
  build_window(def, true);
  // Told apart in the window switcher by what each shows; the program's
  // own window keeps the title it was given.
  show_page_title();
  g_signal_connect_swapped(web_view_, "notify::title", G_CALLBACK(+[](GtkWebWindow* self) { self->show_page_title(); }),
                           this);
}

void GtkWebWindow::show_page_title() {
  const char* page = webkit_web_view_get_title(web_view_);
  gtk_window_set_title(GTK_WINDOW(window_), opened_window_title(page ? page : "", named_for_).c_str());
}

void GtkWebWindow::add_page_choices(WebKitSettings* settings) {
  // The user's own, in every window of the program: a sign-in pop-up sends
  // the same user agent as the window that opened it.
  const PageChoices& choices = app_.description().page_choices;
  if (!choices.user_agent.empty()) webkit_settings_set_user_agent(settings, choices.user_agent.c_str());
  if (!choices.style_sheet.empty()) {
    WebKitUserStyleSheet* sheet =
        webkit_user_style_sheet_new(choices.style_sheet.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                    WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content_manager_.get(), sheet);
    webkit_user_style_sheet_unref(sheet);
  }
  if (!choices.script.empty()) {
    WebKitUserScript* script = webkit_user_script_new(choices.script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_manager_.get(), script);
    webkit_user_script_unref(script);
  }
}

void GtkWebWindow::build_view(const WindowDef& def, WebKitWebView* related_view) {
  content_manager_.reset(webkit_user_content_manager_new());
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  if (!def.accelerated_compositing || !app_.gpu()) {
    webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  add_page_choices(settings.get());
  // Our own reference: the view outlives its window until this object goes,
  // so no signal of it can reach a deleted GtkWebWindow. A related view takes its
  // opener's context, process and session.
  web_view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(related_view
                                                    ? g_object_new(WEBKIT_TYPE_WEB_VIEW,                              //
                                                                   "related-view", related_view,                      //
                                                                   "settings", settings.get(),                        //
                                                                   "user-content-manager", content_manager_.get(),    //
                                                                   "is-controlled-by-automation", app_.automation(),  //
                                                                   nullptr)
                                                    : g_object_new(WEBKIT_TYPE_WEB_VIEW,                              //
                                                                   "web-context", app_.context(),                     //
                                                                   "settings", settings.get(),                        //
                                                                   "user-content-manager", content_manager_.get(),    //
                                                                   "is-controlled-by-automation", app_.automation(),  //
                                                                   nullptr)));
  if (const auto& bridge = app_.description().page_bridge) bridge->install(*this);
  keys_ = std::make_unique<BrowserKeyInput>(*this, conduct_.browser_keys);
  if (conduct_.permissions) add_kept_answers();

  g_signal_connect(web_view_, "load-changed", G_CALLBACK(&GtkWebWindow::on_load_changed), this);
  g_signal_connect(web_view_, "load-failed", G_CALLBACK(&GtkWebWindow::on_load_failed), this);
  g_signal_connect(web_view_, "decide-policy", G_CALLBACK(&GtkWebWindow::on_decide_policy), this);
  new_windows_ = std::make_unique<NewWindowRequests>(*this);
  g_signal_connect(web_view_, "ready-to-show", G_CALLBACK(&GtkWebWindow::on_ready_to_show), this);
  g_signal_connect(web_view_, "close", G_CALLBACK(&GtkWebWindow::on_view_close), this);
  g_signal_connect(web_view_, "script-dialog", G_CALLBACK(&GtkWebWindow::on_script_dialog), this);
  g_signal_connect(web_view_, "permission-request", G_CALLBACK(&GtkWebWindow::on_permission_request), this);
  g_signal_connect(web_view_, "query-permission-state", G_CALLBACK(&GtkWebWindow::on_query_permission_state), this);
  g_signal_connect(web_view_, "drag-data-received", G_CALLBACK(&GtkWebWindow::on_drag_data_received), this);
  // A window a page opened recovers the page the engine gave it.
  page_watch_ = std::make_unique<PageWatch>(*this, related_view ? def.url : start_address_);
  // The program's own window speaks for the site; a sign-in pop-up's title
  // says nothing of unread mail.
  if (conduct_.unread_count && !related_view && app_.unread_badge()) {
    app_.unread_badge()->watch(web_view_, content_manager_.get());
  }
  // Each press lets the page open one window or download one file; keys
  // are counted as the window takes them (on_key_press).
  g_signal_connect(web_view_, "button-press-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer app) -> gboolean {
                     if (event->type == GDK_BUTTON_PRESS)
                       static_cast<GtkApp*>(app)->user_actions().pressed(event->time);
                     return FALSE;
                   }),
                   &app_);
  if (conduct_.browser_keys) {
    keys_->follow_mouse_buttons();
  }
  if (conduct_.spell_checking)
    g_signal_connect(web_view_, "context-menu", G_CALLBACK(&GtkWebWindow::on_context_menu), this);
  if (conduct_.unreachable_notice) unreachable_ = std::make_unique<UnreachableSite>(*this);
}

void GtkWebWindow::build_window(const WindowDef& def, bool requested) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The application lives as long as one of its windows does.
  gtk_window_set_application(GTK_WINDOW(window_), app_.application());
  gtk_window_set_title(GTK_WINDOW(window_), def.title.c_str());
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window_), box);
  GtkWidget* menu_bar = build_menu_bar();
  gtk_box_pack_start(GTK_BOX(box), menu_bar, FALSE, FALSE, 0);
  if (conduct_.browser_keys) {
    find_bar_ = std::make_unique<FindBar>(*this);
    gtk_box_pack_start(GTK_BOX(box), find_bar_->widget(), FALSE, FALSE, 0);
  }
  bars_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), bars_, FALSE, FALSE, 0);
  // On screen while it holds a bar; it grows with its bars up to its height.
  download_area_ = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(download_area_), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(download_area_), TRUE);
  gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(download_area_), 200);
  download_bars_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(download_area_), download_bars_);
  gtk_widget_show_all(download_area_);
  gtk_widget_hide(download_area_);
  gtk_widget_set_no_show_all(download_area_, TRUE);
  g_signal_connect_after(download_bars_, "remove", G_CALLBACK(+[](GtkContainer* bars, GtkWidget*, gpointer area) {
                           GList* left = gtk_container_get_children(bars);
                           if (!left) gtk_widget_hide(GTK_WIDGET(area));
                           g_list_free(left);
                         }),
                         download_area_);
  gtk_box_pack_start(GTK_BOX(box), download_area_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(web_view_), TRUE, TRUE, 0);

  // The definition's size is the page's viewport, below the menu bar.
  int width = static_cast<int>(def.inner_size.width), height = static_cast<int>(def.inner_size.height);
  if (def.resizable) {
    int bar_height = 0;
    gtk_widget_show_all(menu_bar);
    gtk_widget_get_preferred_height(menu_bar, nullptr, &bar_height);
    gtk_window_set_default_size(GTK_WINDOW(window_), width, height + bar_height);
  } else {
    gtk_widget_set_size_request(GTK_WIDGET(web_view_), width, height);
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  }
  if (def.position)
    gtk_window_move(GTK_WINDOW(window_), static_cast<int>(def.position->x), static_cast<int>(def.position->y));
  if (def.keeps_state && app_.description().website_data) kept_state_ = std::make_unique<KeptWindowState>(*this);

  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkWebWindow::on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&GtkWebWindow::on_destroy), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(&GtkWebWindow::on_window_state), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(&GtkWebWindow::on_key_press), this);
  notifications_ = std::make_unique<PageNotifications>(*this);

  // A requested window waits for the engine to say it is ready.
  if (requested) return;
  if (app_.starts_hidden(label_)) {
    // Ready to be shown as a whole by the first present().
    gtk_widget_show_all(box);
    app_.trace(label_, "started hidden; the app runs in the background");
    return;
  }
  gtk_widget_show_all(window_);
  gtk_widget_grab_focus(GTK_WIDGET(web_view_));
}

namespace {

// Where a bar's buttons are: an info bar's action area, else the bar.
GtkWidget* bar_buttons(GtkWidget* bar) {
  return GTK_IS_INFO_BAR(bar) ? gtk_info_bar_get_action_area(GTK_INFO_BAR(bar)) : bar;
}

}  // namespace

void GtkWebWindow::add_bar(GtkWidget* bar, const std::string& what, BarArea area) {
  // Said once its buttons are on screen and can be pressed: an info bar
  // slides in, and its buttons are mapped only once the slide has begun,
  // after the bar itself. A bar moved from another window is mapped as it
  // is packed.
  GtkWidget* buttons = bar_buttons(bar);
  g_object_set_data_full(G_OBJECT(buttons), "vm-what", g_strdup(what.c_str()), g_free);
  g_signal_connect(buttons, "map", G_CALLBACK(+[](GtkWidget* shown, gpointer self) {
                     auto* window = static_cast<GtkWebWindow*>(self);
                     window->app_.trace(window->label_,
                                        std::string("bar shown: ") +
                                            static_cast<const char*>(g_object_get_data(G_OBJECT(shown), "vm-what")));
                   }),
                   this);
  if (area == BarArea::Downloads) {
    gtk_box_pack_start(GTK_BOX(download_bars_), bar, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(download_bars_), bar, 0);
    gtk_widget_show(download_area_);
  } else {
    gtk_box_pack_start(GTK_BOX(bars_), bar, FALSE, FALSE, 0);
  }
  gtk_widget_show_all(bar);
}

void GtkWebWindow::release_bar(GtkWidget* bar) {
  g_signal_handlers_disconnect_by_data(bar, this);
  g_signal_handlers_disconnect_by_data(bar_buttons(bar), this);
  gtk_container_remove(GTK_CONTAINER(gtk_widget_get_parent(bar)), bar);
}

GtkWebWindow::~GtkWebWindow() {
  if (show_timer_) g_source_remove(show_timer_);
  // These follow the view.
  unreachable_.reset();
  find_bar_.reset();
  keys_.reset();
  page_watch_.reset();
  notifications_.reset();
  new_windows_.reset();
  g_signal_handlers_disconnect_by_data(content_manager_.get(), this);
  g_signal_handlers_disconnect_by_data(web_view_, this);
  g_object_unref(web_view_);
}

App& GtkWebWindow::app() { return app_; }

bool GtkApp::shows_asset_page(WebKitWebView* view) const {
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  return uri && address_scheme(uri) == names().scheme;
}

Status GtkWebWindow::eval(const std::string& script) {
  if (closing_) return Error{"the window `" + label_ + "` is closing"};
  if (!committed_) {
    pending_scripts_.push_back(script);
    return Status::ok();
  }
  webkit_web_view_evaluate_javascript(web_view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
  return Status::ok();
}

void GtkWebWindow::on_committed() {
  if (committed_) return;
  committed_ = true;
  auto scripts = std::move(pending_scripts_);
  // Fails only for a window that is closing, which needs none of them.
  for (const auto& script : scripts) static_cast<void>(eval(script));
}

Status GtkWebWindow::set_title(const std::string& title) {
  if (closing_) return Error{"the window `" + label_ + "` is closing"};
  gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
  if (opener_label_.empty()) named_for_ = title;
  return Status::ok();
}

Status GtkWebWindow::load(const std::string& url) {
  if (closing_) return Error{"the window `" + label_ + "` is closing"};
  // The program chose this page: earlier failures were another page's.
  page_watch_->opened_afresh();
  const std::string address = window_address(url, app_.names().asset_origin()).address;
  app_.trace(label_, "load " + address);
  webkit_web_view_load_uri(web_view_, address.c_str());
  return Status::ok();
}

void GtkWebWindow::present() {
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_deiconify(window);
  gtk_window_present_with_time(window, present_time(window_));
}

Status GtkWebWindow::close() {
  if (closing_) return Status::ok();
  closing_ = true;
  // Destroyed by the event loop, after the caller's handler has returned.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer widget) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(widget));
        g_object_unref(widget);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(window_), nullptr);
  return Status::ok();
}

gboolean GtkWebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<GtkWebWindow*>(data)->request_close();
  return TRUE;  // closed once the page agrees
}

void GtkWebWindow::request_close() {
  if (closing_) return;
  if (app_.hides_on_close(*this)) {
    hide_in_background();
    return;
  }
  if (leave_question_) {
    leave_question_->present();
    return;
  }
  // The last window takes the running downloads with it: the user is asked
  // first, and keeping one keeps the window.
  if (!app_.download_heir(*this) && app_.download_running()) {
    GtkApp& app = app_;
    app_.ask_about_downloads([&app, label = label_](bool go_on) {
      auto* window = static_cast<GtkWebWindow*>(app.window(label));
      if (!go_on) {
        app.close_refused();
      } else if (window) {
        window->request_close();
      }
    });
    return;
  }
  close_asked_ = true;
  // A page that does not answer cannot hold the window.
  if (!webkit_web_view_get_is_web_process_responsive(web_view_)) {
    finish_close();
    return;
  }
  app_.trace(label_, "close asked of the page");
  // The view's "close" follows once the page agrees (on_view_close).
  webkit_web_view_try_close(web_view_);
}

void GtkWebWindow::finish_close() {
  if (app_.handlers().on_window_event) {
    app_.handlers().on_window_event(*this, WindowEvent{WindowEventKind::CloseRequested, {}});
  }
  static_cast<void>(close());  // closing a window of ours cannot fail
}

gboolean GtkWebWindow::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  // Under automation the driver answers the page's questions.
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM ||
      self->app_.automation()) {
    return FALSE;
  }
  self->app_.trace(self->label_, "the page asks before leaving");
  // A window hidden in the background is asked on Quit: the user sees what
  // is asked about.
  if (!gtk_widget_get_visible(self->window_)) self->present();
  self->leave_question_ = std::make_unique<LeaveQuestion>(GTK_WINDOW(self->window_), dialog, [self](bool leave) {
    self->app_.trace(self->label_, leave ? "the user leaves the page" : "the user stays on the page");
    // Gone after this call, which its own handler makes.
    auto question = std::move(self->leave_question_);
    const bool closing = self->close_asked_;
    if (!leave) self->close_asked_ = false;
    if (!leave && closing) self->app_.close_refused();
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer owned) -> gboolean {
          delete static_cast<LeaveQuestion*>(owned);
          return G_SOURCE_REMOVE;
        },
        question.release(), nullptr);
  });
  return TRUE;
}

void GtkWebWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  // However the window goes (closed, Quit, a signal), it is kept as it was.
  if (self->kept_state_) self->kept_state_->save();
  self->hand_over_downloads();
  self->closing_ = true;
  self->app_.window_destroyed(self);
}

void GtkWebWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  static const char* const steps[] = {"started", "redirected", "committed", "finished"};
  const char* uri = webkit_web_view_get_uri(view);
  self->app_.trace(self->label_, std::string(steps[event]) + " " + (uri ? uri : ""));
  self->page_watch_->follow_load(event);
  if (event == WEBKIT_LOAD_STARTED) self->navigation_asked_ = false;
  if (event == WEBKIT_LOAD_COMMITTED) {
    self->on_committed();
    // The blank page a pop-up starts with is nothing to show.
    if (uri && *uri && g_strcmp0(uri, "about:blank") != 0) self->page_shown_ = true;
  }
  self->consider_showing();
}

gboolean GtkWebWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  self->app_.trace(self->label_, std::string("failed ") + (uri ? uri : "") + ": " + (error ? error->message : ""));
  self->navigation_asked_ = false;
  // A load that became a download, or that another replaced, shows nothing.
  if (!g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) &&
      !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    self->load_failed_ = true;
    self->consider_showing();
  }
  // The view shows its own error page, unless a site window's notice
  // (unreachable_site.cpp, connected after this) takes the failure.
  return FALSE;
}

gboolean GtkWebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer data) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* self = static_cast<GtkWebWindow*>(data);
      if (self->page_watch_->take_reload_action(decision)) return TRUE;
      auto* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (navigation_allowed(self->app_.names(), self->shows_assets_, uri ? uri : "", self->start_address_)) {
        // Under way from now: the load itself starts a moment later.
        self->navigation_asked_ = true;
        self->gesture_navigation_ = uri && webkit_navigation_action_is_user_gesture(action) ? uri : "";
        return FALSE;
      }
      self->app_.trace(self->label_, std::string("not opened here: ") + (uri ? uri : ""));
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      return static_cast<GtkWebWindow*>(data)->new_windows_->decide(decision);
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // What the view cannot show is saved where downloads are kept, or
      // never downloaded at all.
      auto* self = static_cast<GtkWebWindow*>(data);
      if (!webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        if (self->conduct_.downloads) {
          // A pop-up stays off screen for a download of its first page.
          if (!self->page_shown_ &&
              webkit_response_policy_decision_is_main_frame_main_resource(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
            self->download_coming_ = true;
          }
          webkit_policy_decision_download(decision);
        } else {
          webkit_policy_decision_ignore(decision);
        }
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

void GtkWebWindow::on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                                         GtkSelectionData* selection, guint, guint time, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  // On a site the drop is the page's, as in a browser tab (an attachment
  // dropped on a mail); the engine's opening of a file the page did not
  // take is refused as a navigation (navigation_allowed).
  if (!self->shows_assets_) return;
  // The program's own pages: dropped files are taken, before WebKit can
  // open one in place of the page; every other drag (a page's own drag and
  // drop) goes on to WebKit.
  WindowEvent event{WindowEventKind::FileDrop, {}};
  if (gchar** uris = gtk_selection_data_get_uris(selection)) {
    for (gchar** uri = uris; *uri; ++uri) {
      GCharPtr path(g_filename_from_uri(*uri, nullptr, nullptr));
      if (path) event.paths.emplace_back(path.get());
    }
    g_strfreev(uris);
  }
  if (event.paths.empty()) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  gtk_drag_finish(context, FALSE, FALSE, time);
  if (self->app_.handlers().on_window_event) self->app_.handlers().on_window_event(*self, event);
}

namespace {

// Quit and Close Window act at once, as in browsers: a page cannot hold the
// user in it.
bool acts_before_the_page(const GdkEventKey* event) {
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  const guint key = gdk_keyval_to_lower(event->keyval);
  return modifiers == GDK_CONTROL_MASK && (key == GDK_KEY_q || key == GDK_KEY_w);
}

}  // namespace

gboolean GtkWebWindow::on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  self->app_.user_actions().pressed(event->time);
  GtkWindow* window = GTK_WINDOW(widget);
  // GTK would try the menu's shortcuts before the focused widget. A browser
  // tab gives the page the key first, so the page's editor and its own
  // shortcuts see Ctrl+Z or Ctrl+H before the menu does.
  if (acts_before_the_page(event)) return FALSE;
  // The view answers at once and asks the page; a key the page leaves alone
  // comes back through here, and then the view declines it. A field of the
  // window's own (the find bar's) takes its keys first too: Ctrl+A there
  // selects its text, not the page's.
  if (gtk_window_propagate_key_event(window, event)) return TRUE;
  // The window's own handling: shortcuts, mnemonics, Tab between widgets.
  if (gtk_window_get_focus(window) != GTK_WIDGET(self->web_view_)) return FALSE;
  if (const char* name = gdk_keyval_name(event->keyval)) {
    self->app_.trace(self->label_, std::string("key ") + name + " left by the page");
  }
  if (self->conduct_.browser_keys && self->keys_->take(event)) return TRUE;
  // A mnemonic is also looked up where GTK keeps them: its table of keys is
  // brought up to date only when the loop is idle, so a bar that has just
  // come (a download's Cancel) would miss a key pressed on a busy loop.
  const auto modifiers = static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
  if (!gtk_window_activate_key(window, event) && !gtk_window_mnemonic_activate(window, event->keyval, modifiers)) {
    self->app_.trace(self->label_, "no shortcut of the window's takes it");
  }
  // Handled either way: the window's own handler would hand the key to the
  // view once more.
  return TRUE;
}

gboolean GtkWebWindow::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                       gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  // The engine's spell checker offers its guesses here; the trace says
  // which, for whoever follows the program's checks.
  std::string guesses;
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    if (webkit_context_menu_item_get_stock_action(entry) != WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS) continue;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkAction* action = webkit_context_menu_item_get_action(entry);
    const char* label = action ? gtk_action_get_label(action) : nullptr;
    G_GNUC_END_IGNORE_DEPRECATIONS
    guesses += std::string(guesses.empty() ? "" : ", ") + (label ? label : "");
  }
  if (!guesses.empty()) self->app_.trace(self->label_, "spelling guesses: " + guesses);
  return FALSE;  // the menu shows as the engine made it
}

gboolean GtkWebWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<GtkWebWindow*>(data);
  self->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  if (self->kept_state_) self->kept_state_->window_state_changed(*event);
  return FALSE;
}

}  // namespace shell::gtk

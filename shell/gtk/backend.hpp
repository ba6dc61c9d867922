#pragma once
// The GTK 3 + WebKitGTK backend: private to shell/.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/glib_owner.hpp"
#include "desktop_appearance.hpp"
#include "download_allowance.hpp"
#include "handed_address.hpp"
#include "leave_question.hpp"
#include "local_files.hpp"
#include "menu_model.hpp"
#include "notification_rate.hpp"
#include "shell/app.hpp"
#include "site_permissions.hpp"
#include "site_rule.hpp"
#include "unread_badge.hpp"
#include "user_actions.hpp"

namespace shell::gtk {

using vellmark::GCharPtr;
using vellmark::GErrorPtr;
using vellmark::GObjectPtr;
class GtkWebWindow;
}  // namespace shell::gtk

namespace shell {

// Installs the page-side API in a window's web view.
struct PageBridge {
  virtual ~PageBridge() = default;
  virtual void install(gtk::GtkWebWindow& window) = 0;
};

}  // namespace shell

namespace shell::gtk {

class GtkApp;
class UnreachableSite;
class SessionCookies;
class DownloadBar;
class DownloadQuestion;
class FindBar;
class KeptWindowState;
class BrowserKeyInput;
class PageWatch;
class PageNotifications;
class NewWindowRequests;
class StatusIcon;

class GtkWebWindow final : public Window {
 public:
  GtkWebWindow(GtkApp& app, const WindowDef& def);
  // A window that a page of `opener` asked for: its view shares the
  // opener's session and process (window.opener works) and loads what the
  // engine gives it; it is shown once the engine says it is ready.
  GtkWebWindow(GtkApp& app, const WindowDef& def, GtkWebWindow& opener);
  ~GtkWebWindow() override;

  const std::string& label() const override { return label_; }
  App& app() override;
  Status eval(const std::string& script) override;
  Status set_title(const std::string& title) override;
  Status load(const std::string& url) override;
  void present() override;
  Status close() override;
  // A close the user asked for (the close button, Close Window, Quit): the
  // page is asked first (its beforeunload), and the window closes once it
  // agrees or the user chose Leave in its question.
  void request_close();
  // Off screen while the program runs on in the background; present()
  // brings it back as it was.
  void hide_in_background();
  bool closing() const { return closing_; }

  GtkWidget* widget() const { return window_; }
  WebKitWebView* web_view() const { return web_view_; }
  GtkApp& gtk_app() const { return app_; }
  const SiteConduct& conduct() const { return conduct_; }
  // The label of the window whose page opened this one; empty for others.
  const std::string& opener_label() const { return opener_label_; }
  void run_menu_action(MenuAction action);
  // The window's capabilities (shell/gtk/site_window/): none for a window
  // without them.
  FindBar* find_bar() const { return find_bar_.get(); }
  KeptWindowState* kept_state() const { return kept_state_.get(); }
  UnreachableSite* unreachable() const { return unreachable_.get(); }
  // The host of the address the window (or its opener) was opened on: the
  // site that its new-window requests are measured against.
  const std::string& site_host() const { return site_host_; }
  // A window that window.open() opened: whether it is a pop-up only with a
  // pop-up's features (else a page for a tab, handed to the default
  // browser), and its opener's size, which a size of its own must differ from.
  void expect_features(bool popup_unless_tab, std::pair<int, int> opener_size) {
    popup_unless_tab_ = popup_unless_tab;
    opener_size_ = opener_size;
  }
  void install_page_api();

  // A bar above the page (downloads.cpp, permissions.cpp): the page keeps
  // running while it asks or tells. The window owns the bar until it is
  // closed or the window goes.
  // `what` names it in the trace once it is on screen.
  // Download bars stack in an area of their own, of bounded height, that
  // scrolls: a site that starts hundreds of downloads leaves the page its room.
  enum class BarArea { Questions, Downloads };
  void add_bar(GtkWidget* bar, const std::string& what, BarArea area = BarArea::Questions);
  // Takes a bar out of the window, for another window to add; the caller
  // holds a reference to it meanwhile.
  void release_bar(GtkWidget* bar);
  // Downloads that this window's page started (downloads.cpp). The bar of
  // one that a pop-up's first navigation became goes to the window that
  // opened it, and the pop-up closes.
  void take_download(WebKitDownload* download);
  // The user just answered a site: the window's pages learn the kept
  // answers, the page in view at once (permissions.cpp).
  void take_new_answers();
  // Asks in a bar whether the page's site may do `kind`; the answer is
  // kept (permissions.cpp).
  void ask_permission(PermissionKind kind, const std::string& origin);

 private:
  // The web view and its signals; then the window around it, shown unless
  // the engine asked for it (`requested`), which waits for ready-to-show.
  void build_view(const WindowDef& def, WebKitWebView* related_view);
  void add_page_choices(WebKitSettings* settings);
  void build_window(const WindowDef& def, bool requested);
  GtkWidget* build_menu_bar();
  void on_committed();
  // A window a page opened is titled by its page and the program's name.
  void show_page_title();

  // Pop-ups on their way to the screen (popup_showing.cpp).
  static void on_ready_to_show(WebKitWebView*, gpointer data);
  static void on_view_close(WebKitWebView*, gpointer data);
  // A pop-up goes on screen once it has something to show, or closes when
  // its first navigation became a download (shell/src/download_windows.hpp).
  void consider_showing();
  // Its running downloads go to a window that stays (downloads.cpp).
  void hand_over_downloads();
  // A download the user did not start is saved only while the site may
  // (shell/src/download_allowance.hpp); else it is cancelled before any of it is written.
  bool download_allowed(WebKitDownload* download);
  // Permissions (permissions.cpp): sites that ask again get the answer the
  // user already gave.
  // The user's kept notification answers, which every page of the window
  // learns from its first script on (permissions.cpp); the script's text,
  // empty when no answer is kept.
  std::string add_kept_answers();
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer data);
  static gboolean on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer data);
  // The spell checker's guesses, said in the trace.
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                  gpointer data);

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data);
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data);
  void finish_close();
  static void on_destroy(GtkWidget*, gpointer data);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static void on_drag_data_received(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint time,
                                    gpointer data);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer data);
  static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer data);
  // Nothing a page sends can make it throw; a fault that does ends the
  // program here rather than unwinding through the engine's C frames.
  void handle_page_message(JSCValue* message, WebKitScriptMessageReply* reply) noexcept;

  GtkApp& app_;
  std::string label_;
  bool shows_assets_;  // opened on a page of the asset store
  std::string start_address_;
  SiteConduct conduct_;
  // The host of the address the window (or its opener) was opened on: the
  // site that its new-window requests are measured against.
  std::string site_host_;
  std::string opener_label_;
  // The name the window's site goes by (its program's window title), which
  // the windows its pages open carry after their page's title.
  std::string named_for_;
  // A scripted window to another site: shown only if it has the features
  // of a pop-up, else handed to the default browser.
  bool popup_unless_tab_ = false;
  std::pair<int, int> opener_size_;  // its opener's window as the engine asked for it
  // The address of the last navigation the engine called the user's: a
  // download from it is one the user started.
  std::string gesture_navigation_;
  // How far a pop-up has come (consider_showing).
  bool ready_ = false;
  std::chrono::steady_clock::time_point ready_at_;
  bool on_screen_ = false;
  bool page_shown_ = false;  // a page other than the blank start was committed
  bool load_failed_ = false;
  bool navigation_asked_ = false;  // let through, its load not yet started
  bool download_coming_ = false;   // its first navigation is becoming a download
  bool became_download_ = false;
  guint show_timer_ = 0;
  std::unique_ptr<PageWatch> page_watch_;
  std::unique_ptr<PageNotifications> notifications_;
  std::unique_ptr<NewWindowRequests> new_windows_;
  // The notice for a site that cannot be reached (unreachable_site.cpp).
  std::unique_ptr<UnreachableSite> unreachable_;
  GtkWidget* window_ = nullptr;         // owned by GTK's toplevel list
  GtkWidget* bars_ = nullptr;           // the bars above the page
  GtkWidget* download_area_ = nullptr;  // scrolls, about the height of three bars
  GtkWidget* download_bars_ = nullptr;  // in it, the newest on top
  std::unique_ptr<BrowserKeyInput> keys_;
  std::unique_ptr<FindBar> find_bar_;            // with a browser's keys
  std::unique_ptr<KeptWindowState> kept_state_;  // for a window that keeps it
  WebKitWebView* web_view_ = nullptr;
  GObjectPtr<WebKitUserContentManager> content_manager_;
  vellmark::GLibOwner<WebKitUserScript, webkit_user_script_unref> kept_answers_;
  bool committed_ = false;
  bool closing_ = false;
  bool close_asked_ = false;  // the page is being asked to let the window close
  std::unique_ptr<LeaveQuestion> leave_question_;
  bool fullscreen_ = false;
  std::vector<std::string> pending_scripts_;
};

class GtkApp final : public App {
 public:
  // `gpu`: a hardware GPU draws; without one no window composites on GL.
  GtkApp(GtkApplication* application, AppDescription description, Handlers handlers, bool gpu);
  ~GtkApp() override;

  Status build();

  const AppDescription& description() const override { return description_; }
  Window* window(const std::string& label) override;
  Result<Window*> create_window(const WindowDef& def) override;
  std::optional<std::filesystem::path> resource_path(const std::filesystem::path& relative) const override;

  WebKitWebContext* context() const { return context_.get(); }
  GtkApplication* application() const { return application_; }
  bool gpu() const { return gpu_; }
  // Brings every window to the front, the main one (or else the first) on top.
  void present();
  GtkWebWindow* main_window();
  bool automation() const { return automation_; }
  // <prefix>_DEBUG=1: one line on standard error for each step of a window's
  // loads, so a load that never reaches its site can be followed.
  void trace(const std::string& label, const std::string& text) const;
  // The window that shows `view`, or nullptr.
  GtkWebWindow* window_of(WebKitWebView* view) const;
  // Whether any window of the description has this part of a site conduct.
  bool has_conduct(bool SiteConduct::*part) const;
  const std::string& bridge_token() const { return bridge_token_; }
  const std::vector<Menu>& menus() const { return menus_; }
  const Handlers& handlers() const { return handlers_; }
  std::vector<GtkWebWindow*> windows() const;
  const ShellNames& names() const { return description_.names; }
  // True when the view shows a page of the asset store.
  bool shows_asset_page(WebKitWebView* view) const;

  // Local files that asset-store pages may load.
  void allow_local_file(const std::filesystem::path& path);

  void window_destroyed(GtkWebWindow* window);
  // Quit as the user asks for it: each window's page is asked in turn, and
  // the first that the user keeps (Stay) ends the quit.
  void quit();
  void close_refused();
  // Every window goes at once, unasked: the session is ending.
  void end_now();
  // The window that takes over the running downloads of `going` as it
  // closes; none when no window stays or the program is ending.
  GtkWebWindow* download_heir(const GtkWebWindow& going);
  // Every download's bar, wherever it is (downloads.cpp keeps the list).
  std::vector<DownloadBar*>& downloads() { return downloads_; }
  bool download_running() const;
  // Asks, in the window that shows it, whether to cancel each running
  // download, one after another; `then(true)` once none runs any more, or
  // `then(false)` when the user keeps one (downloads.cpp). A question
  // already asked is shown again instead.
  void ask_about_downloads(const std::function<void(bool go_on)>& then);

  // The presses of the user's in any of the program's windows, which let
  // pages open a window (window.cpp counts them).
  UserActions& user_actions() { return user_actions_; }
  DownloadAllowance& download_allowance() { return download_allowance_; }
  // A window for a page's request: labelled "<opener>-<n>".
  GtkWebWindow& create_popup(GtkWebWindow& opener, const WindowDef& def);
  const SiteRule& site_rule();
  // Where downloads are saved: the user's Downloads folder.
  std::filesystem::path downloads_folder() const;
  // The files that downloads still running will be saved as.
  std::set<std::string>& downloads_running() { return downloads_running_; }
  // Shows a desktop notification as the program's own (notifications.cpp);
  // a click on it presents the window labelled `click_target`.
  void notify(const std::string& id, const std::string& title, const std::string& body,
              const std::string& click_target);
  // A site's notification, shown as the program's own: a click on it tells
  // the page (`window` shows it).
  void notify_for_site(const std::string& window, WebKitNotification* notification);
  void withdraw_notification(const std::string& id);
  NotificationRate& notification_rate(const std::string& origin) { return notification_rates_[origin]; }
  // The user's kept answers to sites (permissions.cpp); none without a data folder.
  SitePermissions& site_permissions();
  void save_site_permissions();
  // The small files kept in the site data folder (kept_files.cpp): the
  // text of `name`, or nothing when there is none or it cannot be read
  // (said on standard error); a damaged one is set aside with one line
  // naming the folder; keeping replaces the file atomically, and a folder
  // that takes no writes is named once, not at every write.
  std::optional<std::string> read_kept(const char* name);
  void set_aside_kept(const char* name, const std::string& reason);
  void keep(const char* name, const std::string& text);
  // A window's first load, held until the session cookies kept by the last
  // run are back in the engine (session_cookies.cpp).
  void first_load(WebKitWebView* view, const std::string& label, const std::string& address);
  // The unread count for docks and task bars; none unless a window has one.
  UnreadBadge* unread_badge() const { return unread_badge_.get(); }
  // What docks were just told, for the status icon too.
  void badge_told(const DockBadge& badge);

  // Running on in the background (SessionConduct): whether a close of
  // `window` hides it rather than closing it, and the user's choice of it
  // in the offer that allowing a site's notifications brings (once a run).
  bool hides_on_close(const GtkWebWindow& window) const;
  // The Settings window, over `window`; one for the program.
  void show_settings(GtkWebWindow& window);
  bool starts_hidden(const std::string& label) const;
  void offer_background(GtkWebWindow& window);
  void keep_running_in_background();
  // An address that a later start of the program handed over
  // (handed_addresses.cpp): a page of the site loads in the main window,
  // which comes to the front, unless its page has something to lose (a
  // field the user changed, an editor with the focus); then a new window
  // of the site shows it.
  void show_handed(const std::string& address);

 private:
  void register_schemes();
  void enable_automation();
  static void serve_asset(WebKitURISchemeRequest* request, gpointer data);
  static void serve_local_file(WebKitURISchemeRequest* request, gpointer data);

  GtkApplication* application_;
  bool gpu_;
  AppDescription description_;
  Handlers handlers_;
  // Set while the context is made (before it in this list, so that its own
  // initialiser does not undo that).
  bool site_data_takes_writes_ = true;
  GObjectPtr<WebKitWebContext> context_;
  bool automation_ = false;
  bool debug_ = false;
  std::string bridge_token_;
  std::vector<Menu> menus_;
  LocalFiles local_files_;
  std::vector<std::unique_ptr<GtkWebWindow>> windows_;
  bool running_ = false;
  int popups_opened_ = 0;
  bool quitting_ = false;
  bool ending_ = false;  // every window goes, unasked
  std::set<std::string> downloads_running_;
  std::vector<DownloadBar*> downloads_;
  DownloadQuestion* download_question_ = nullptr;  // owned by its bar
  std::unique_ptr<SiteRule> site_rule_;
  UserActions user_actions_;
  DownloadAllowance download_allowance_;
  // Each site's notifications, a few a second (notifications.cpp).
  std::map<std::string, NotificationRate> notification_rates_;
  std::optional<SitePermissions> site_permissions_;
  // Site notifications on show, by their desktop id (notifications.cpp).
  std::map<std::string, std::pair<GObjectPtr<WebKitNotification>, std::string>> notifications_;
  std::unique_ptr<UnreadBadge> unread_badge_;
  std::unique_ptr<DesktopAppearance> appearance_;
  std::unique_ptr<StatusIcon> status_icon_;  // while running in the background
  GtkWidget* settings_window_ = nullptr;     // while it is open
  bool background_offered_ = false;
  // Last in this list: it writes at its end, while the context still runs.
  std::unique_ptr<SessionCookies> session_cookies_;

  // The main window's definition: its site is the one handed addresses
  // are measured against.
  const WindowDef* main_def() const;
  // Where a handed address goes; the default browser and a refusal are
  // dealt with here, App is left to the caller.
  HandedPlace place_handed(const std::string& address);
  void show_in_new_window(const std::string& address);
  // Pages asked about a handed address; cancelled as the program ends.
  GObjectPtr<GCancellable> asking_pages_{g_cancellable_new()};
  int handed_windows_ = 0;

  void ask_next_to_close();
  void install_notification_action();
  void check_spelling();
  void notification_clicked(const std::string& target);
  void initialize_notification_permissions();
};

// "Not opened: <address>: <reason>", one line on standard error.
void say_not_opened(const std::string& address, const std::string& reason);

// Hands `address` to the default browser through `opener` (none: nothing
// happens); the caller does not wait.
void hand_to_browser(const std::shared_ptr<const LinkOpener>& opener, const std::string& address);

// A web context that keeps sites' data in `folders`, or nothing at all;
// `takes_writes` says whether the data folder took a write.
GObjectPtr<WebKitWebContext> web_context_for(const std::optional<WebsiteDataFolders>& folders,
                                             const PageChoices& choices, bool& takes_writes);

// The icon of the windows in `made` and of every window opened later, from
// PNG pictures; pictures that do not decode are left out.
void set_window_icons(const std::vector<std::string>& pngs, const std::vector<GtkWebWindow*>& made);

// Opens the file dialog for a page's request and answers through `reply`.
void open_file_dialog(GtkApp& app, GtkWebWindow& window, const nlohmann::json& options, WebKitScriptMessageReply* reply,
                      JSCContext* context);

}  // namespace shell::gtk

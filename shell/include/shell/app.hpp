#pragma once
// The web-view application shell: windows that each host a web view, an
// embedded asset store served to them, and a page-side API through which
// asset-store pages call named native commands. Platform types stay inside
// the backend.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/asset_store.hpp"
#include "shell/command_reply.hpp"
#include "shell/result.hpp"
#include "shell/shell_names.hpp"

namespace shell {

struct Point {
  double x = 0;
  double y = 0;
};

struct Size {
  double width = 0;
  double height = 0;
};

// What a window does for the site it shows beyond showing it, as a browser
// tab would. All off for a program's own pages.
struct SiteConduct {
  // Links and pop-ups that ask for a new window (shell/src/site_rule.hpp).
  bool new_windows = false;
  // Saved into the Downloads folder with their progress shown, rather than
  // dropped.
  bool downloads = false;
  // Notifications, location, camera, microphone, screen and clipboard are
  // asked of the user in the window; the answers are kept per origin in the
  // program's site data folder (none kept without one). Allowed
  // notifications are the program's own desktop notifications.
  bool permissions = false;
  // The unread count in the site's title, for docks and task bars.
  bool unread_count = false;
  // A browser's keys for what the page leaves alone: find, zoom, print,
  // reload, back and forward (shell/src/site_window/browser_keys.hpp), and the mouse's
  // back and forward buttons.
  bool browser_keys = false;
  // Spelling mistakes marked in editable fields, in the languages of the
  // user's locale that have a dictionary.
  bool spell_checking = false;
  // A site that cannot be reached gets a notice of the program's own with
  // Try Again, and is tried again on its own until it answers; a link the
  // engine will not follow is said in a line above the page.
  bool unreachable_notice = false;

  static SiteConduct browser_tab() { return {true, true, true, true, true, true, true}; }
};

struct WindowDef {
  std::string label;
  // A path of the asset store ("index.html") or an absolute web address.
  std::string url;
  std::string title;
  Size inner_size;                // the web view's content, logical pixels
  std::optional<Point> position;  // top-left of the frame; system default when absent
  bool resizable = true;
  // Off: the page is drawn without GPU compositing, which starts faster and
  // takes less memory but gives up WebGL and smooth heavy animation.
  bool accelerated_compositing = true;
  SiteConduct conduct;
  // The window opens as it was last closed (size, maximised or full
  // screen, the page's zoom), kept in the program's site data folder.
  bool keeps_state = false;
};

enum class WindowEventKind { CloseRequested, FileDrop };

struct WindowEvent {
  WindowEventKind kind;
  std::vector<std::filesystem::path> paths;  // FileDrop only
};

class App;
class LinkOpener;
struct PageBridge;

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual App& app() = 0;
  // Held until the first page has committed, then run in request order.
  virtual Status eval(const std::string& script) = 0;
  virtual Status set_title(const std::string& title) = 0;
  virtual Status load(const std::string& url) = 0;
  virtual void present() = 0;
  // Asks the window to close; it is gone once the event loop has run.
  virtual Status close() = 0;
};

// Called on the main thread for each command call from an asset-store page.
// The handler answers through `reply`, now or later and from any thread, so
// long work need not hold up the windows.
using CommandHandler =
    std::function<void(Window& caller, const std::string& name, const nlohmann::json& args, CommandReply reply)>;
using WindowEventHandler = std::function<void(Window& window, const WindowEvent& event)>;
// Runs once after the windows exist and their first loads have gone out,
// before the event loop.
using StartupHook = std::function<void(App& app)>;

// Where the web engine keeps sites' data between launches: cookies, local
// storage, IndexedDB, service workers (data) and the HTTP cache (cache).
// Light or dark windows, and through them the pages' prefers-color-scheme.
enum class Appearance { System, Light, Dark };

// The user's own choices for a site app's pages (its settings); where one
// is empty, the engine's own behaviour stands.
struct PageChoices {
  std::string user_agent;
  std::string style_sheet;  // CSS added to every page of the program's windows
  std::string script;       // run in every page of the program's windows once it is parsed
  enum class Proxy { System, None, Address };
  Proxy proxy = Proxy::System;
  std::string proxy_address;  // for Proxy::Address
  Appearance appearance = Appearance::System;
};

// One of the program's own settings as its Settings window shows it.
struct SettingsField {
  enum class Kind { Switch, Choice, Text, File };
  std::string key;
  std::string label;
  Kind kind = Kind::Text;
  std::vector<std::pair<std::string, std::string>> choices;  // Choice: each value, with its label
  // As the program takes it back: "on"/"off" for a switch, a choice's
  // value, the text, or a file's path ("none" for none).
  std::string value;
};

// How the program lives in the session beyond its windows.
struct SessionConduct {
  // Closing the main window hides it instead of ending the program: its
  // pages run on, and their notifications and unread count still reach the
  // desktop; a status icon (where the desktop shows them) brings it back or
  // quits. Quit ends the program, asking the pages first.
  bool runs_in_background = false;
  // The main window stays hidden at start (a start with the session, in
  // the background).
  bool starts_hidden = false;
};

struct WebsiteDataFolders {
  std::filesystem::path data;
  std::filesystem::path cache;
};

struct AppDescription {
  ShellNames names;
  std::string package_name;
  // The name the desktop shows for the program (in notifications, say);
  // the package name when empty.
  std::string display_name;
  const std::string& shown_name() const { return display_name.empty() ? package_name : display_name; }
  std::string version;
  // The program's identity on the desktop, a valid D-Bus name: it is the
  // window class, and one process runs per id — a second start brings the
  // first one's window to the front and ends. Empty: neither.
  std::string application_id;
  // Nothing is kept between launches without it.
  std::optional<WebsiteDataFolders> website_data;
  // The windows' icon in several sizes, each a PNG picture.
  std::vector<std::string> icon_pngs;
  AssetStore assets;
  std::string content_security_policy;  // sent with every asset-store page; "" for none
  // The page-side API in asset-store pages (shell/page_api.hpp); none when
  // empty, and then the program links none of it.
  std::shared_ptr<PageBridge> page_bridge;
  // Files that asset-store pages may load through the local-file protocol
  // besides those the user picks in the open dialog.
  std::vector<std::filesystem::path> local_files;
  std::vector<WindowDef> windows;
  // Hands links that leave a site to the default browser (shell/open).
  std::shared_ptr<const LinkOpener> link_opener;
  PageChoices page_choices;
  SessionConduct session;
  // The program's own settings: with any, the application menu has
  // Settings…, which opens a window of them (Handlers::on_setting_changed).
  std::vector<SettingsField> settings;
  // An address this start was asked to show (a link handed over by the
  // desktop or the command): a page of the main window's site is shown in
  // a window of the program, another web address goes to the default
  // browser, anything else is refused with a line on standard error. A
  // start that finds the program running hands it over to that process.
  std::optional<std::string> handed_address;
};

struct Handlers {
  CommandHandler on_command;
  WindowEventHandler on_window_event;
  StartupHook on_startup;
  // The user chose to keep the program running in the background, in the
  // offer a window makes once the user allows a site's notifications; the
  // choice applies at once, and the handler keeps it. Nothing is offered
  // without a handler.
  std::function<void()> on_background_chosen;
  // The user changed a setting in the Settings window: when the change
  // applies (a line the window shows), or why it was not made.
  std::function<Result<std::string>(const std::string& key, const std::string& value)> on_setting_changed;
};

class App {
 public:
  virtual ~App() = default;
  virtual const AppDescription& description() const = 0;
  virtual Window* window(const std::string& label) = 0;
  // Fails when a window with the same label exists.
  virtual Result<Window*> create_window(const WindowDef& def) = 0;
  // The maker's resource folder joined with `relative`; the file need not exist.
  virtual std::optional<std::filesystem::path> resource_path(const std::filesystem::path& relative) const = 0;
};

// Builds the menu, the windows and calls the start-up hook, then runs the
// event loop until the last window is gone. An error means the application
// could not be built. When another process already runs under the same
// application id, that one is brought to the front and this call returns at
// once without error, having handed it the description's handed_address.
Status run(AppDescription description, Handlers handlers);

// Shows a modal error message titled `title` and returns once the user has
// closed it; an error when no display can be opened.
Status show_error_message(const std::string& title, const std::string& text);

}  // namespace shell

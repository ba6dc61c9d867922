// Downloads a site starts: saved into the Downloads folder under a safe name
// that never replaces a file, with their progress in a bar above the page.
// The engine writes each under a temporary name (".wkdownload" added) and
// renames it when complete, never over another file. A download belongs to
// the program rather than to a window: its bar moves to another window when
// its own closes, and it is cancelled only with the last window, once the
// user has said so.
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "backend.hpp"
#include "common/ascii_case.hpp"
#include "download_name.hpp"

namespace shell::gtk {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view engine_suffix = ".wkdownload";

bool taken(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

}  // namespace

class DownloadBar {
 public:
  DownloadBar(GtkWebWindow& window, WebKitDownload* download) : window_(&window), download_(download) {
    g_object_ref(download);
    window.gtk_app().downloads().push_back(this);
    bar_ = gtk_info_bar_new();
    label_ = gtk_label_new("Starting download");
    gtk_label_set_ellipsize(GTK_LABEL(label_), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_xalign(GTK_LABEL(label_), 0);
    progress_ = gtk_progress_bar_new();
    GtkWidget* content = gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_));
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_box_pack_start(GTK_BOX(column), label_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), progress_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), column, TRUE, TRUE, 0);
    gtk_info_bar_add_button(GTK_INFO_BAR(bar_), "_Cancel", Cancel);
    g_signal_connect(bar_, "response", G_CALLBACK(&DownloadBar::on_response), this);
    g_signal_connect(bar_, "destroy",
                     G_CALLBACK(+[](GtkWidget*, gpointer self) { delete static_cast<DownloadBar*>(self); }), this);
    g_signal_connect(download, "decide-destination", G_CALLBACK(&DownloadBar::on_decide_destination), this);
    g_signal_connect(download, "received-data", G_CALLBACK(&DownloadBar::on_received_data), this);
    g_signal_connect(download, "failed", G_CALLBACK(&DownloadBar::on_failed), this);
    g_signal_connect(download, "finished", G_CALLBACK(&DownloadBar::on_finished), this);
    window.add_bar(bar_, "download", GtkWebWindow::BarArea::Downloads);
  }

  ~DownloadBar() {
    auto& all = window_->gtk_app().downloads();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    g_signal_handlers_disconnect_by_data(download_, this);
    // The last window went while the download ran: nothing half-written stays.
    if (state_ == State::Running) webkit_download_cancel(download_);
    if (state_ == State::Running || state_ == State::Cancelling) release_name();
    g_object_unref(download_);
  }
  DownloadBar(const DownloadBar&) = delete;
  DownloadBar& operator=(const DownloadBar&) = delete;

  bool running() const { return state_ == State::Running; }
  GtkWebWindow& window() const { return *window_; }
  WebKitDownload* download() const { return download_; }
  // The file's name once it is known.
  std::string name() const { return name_.empty() ? std::string("a file") : name_; }

  void cancel() {
    state_ = State::Cancelling;
    webkit_download_cancel(download_);
  }

  void move_to(GtkWebWindow& heir) {
    GtkWebWindow& from = *window_;
    g_object_ref(bar_);
    from.release_bar(bar_);
    window_ = &heir;
    heir.add_bar(bar_, "download", GtkWebWindow::BarArea::Downloads);
    g_object_unref(bar_);
    heir.gtk_app().trace(heir.label(), "download of " + name() + " taken over from `" + from.label() + "`");
  }

 private:
  enum Response { Cancel = 1, Open, ShowInFolder };
  // Cancelling: asked of the engine, which has not yet said it is done.
  enum class State { Running, Cancelling, Done, Failed };

  static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
    auto* self = static_cast<DownloadBar*>(data);
    self->folder_ = self->window_->gtk_app().downloads_folder();
    g_mkdir_with_parents(self->folder_.c_str(), 0755);
    const std::string name = safe_download_name(suggested ? suggested : "");
    // The first name that no file, no download of the engine's and no
    // other download of this program has.
    const std::optional<std::string> free = first_free_name(name, [self](const std::string& candidate) {
      const fs::path path = self->folder_ / candidate;
      return taken(path) || taken(path.string() + std::string(engine_suffix)) ||
             self->window_->gtk_app().downloads_running().count(path.string()) > 0;
    });
    if (free) {
      self->name_ = *free;
      self->destination_ = self->folder_ / *free;
    }
    if (self->destination_.empty()) {
      webkit_download_cancel(download);
      return TRUE;
    }
    self->window_->gtk_app().downloads_running().insert(self->destination_.string());
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, self->destination_.c_str());
    gtk_label_set_text(GTK_LABEL(self->label_), self->name_.c_str());
    self->window_->gtk_app().trace(self->window_->label(), "download to " + self->destination_.string());
    return TRUE;
  }

  static void on_received_data(WebKitDownload* download, guint64, gpointer data) {
    auto* self = static_cast<DownloadBar*>(data);
    const guint64 received = webkit_download_get_received_data_length(download);
    WebKitURIResponse* response = webkit_download_get_response(download);
    const guint64 total = response ? webkit_uri_response_get_content_length(response) : 0;
    GCharPtr got(g_format_size(received));
    std::string text = self->name_ + " \u2014 " + got.get();
    if (total > 0) {
      GCharPtr whole(g_format_size(total));
      const int percent = static_cast<int>(100.0 * static_cast<double>(received) / static_cast<double>(total));
      text = self->name_ + " \u2014 " + std::to_string(percent) + " % of " + whole.get();
      gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(self->progress_),
                                    std::min(1.0, webkit_download_get_estimated_progress(download)));
    } else {
      gtk_progress_bar_pulse(GTK_PROGRESS_BAR(self->progress_));
    }
    gtk_label_set_text(GTK_LABEL(self->label_), text.c_str());
  }

  static void on_failed(WebKitDownload*, GError* error, gpointer data) {
    auto* self = static_cast<DownloadBar*>(data);
    self->state_ = State::Failed;
    self->release_name();
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
      self->window_->gtk_app().trace(self->window_->label(), "download cancelled " + self->name_);
      gtk_widget_destroy(self->bar_);  // deletes this
      return;
    }
    const std::string what = self->name_.empty() ? std::string("the download") : self->name_;
    self->window_->gtk_app().trace(self->window_->label(), "download failed " + what);
    self->show_ended(GTK_MESSAGE_ERROR, "Download of " + what + " failed: " + (error ? error->message : ""));
  }

  static void on_finished(WebKitDownload* download, gpointer data) {
    auto* self = static_cast<DownloadBar*>(data);
    // "failed" came first; a cancel that came too late leaves the file whole.
    if (self->state_ != State::Running && self->state_ != State::Cancelling) return;
    self->release_name();
    if (cut_short(download)) {
      // The engine calls a download whose connection dropped finished:
      // what it saved is only a part, never to be taken for the file.
      self->state_ = State::Failed;
      ::unlink(self->destination_.c_str());
      self->window_->gtk_app().trace(self->window_->label(), "download failed " + self->name_);
      self->show_ended(GTK_MESSAGE_ERROR,
                       "Download of " + self->name_ + " failed: the connection ended before it was complete");
      return;
    }
    self->state_ = State::Done;
    const std::string text = "Downloaded " + self->name_;
    self->window_->gtk_app().trace(self->window_->label(), "downloaded " + self->destination_.string());
    self->show_ended(GTK_MESSAGE_INFO, text);
    gtk_info_bar_add_button(GTK_INFO_BAR(self->bar_), "_Open", Open);
    gtk_info_bar_add_button(GTK_INFO_BAR(self->bar_), "Show in _Folder", ShowInFolder);
    if (!gtk_window_is_active(GTK_WINDOW(self->window_->widget()))) {
      self->window_->gtk_app().notify("download-" + self->destination_.string(), text, self->folder_.string(),
                                      self->window_->label());
    }
  }

  // Fewer bytes than the response announced. Only an unencoded body can
  // be measured so: a compressed one is counted after decoding.
  static bool cut_short(WebKitDownload* download) {
    WebKitURIResponse* response = webkit_download_get_response(download);
    if (!response) return false;
    const guint64 announced = webkit_uri_response_get_content_length(response);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* encoding = headers ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
    if (announced == 0 || (encoding && !vellmark::equal_ignoring_ascii_case(encoding, "identity"))) return false;
    return webkit_download_get_received_data_length(download) < announced;
  }

  static void on_response(GtkInfoBar*, gint response, gpointer data) {
    auto* self = static_cast<DownloadBar*>(data);
    switch (response) {
      case Cancel: self->cancel(); break;
      case Open: self->launch(self->destination_); break;
      case ShowInFolder: self->show_in_folder(); break;
      default: gtk_widget_destroy(self->bar_); break;  // the bar's close button
    }
  }

  void show_ended(GtkMessageType type, const std::string& text) {
    gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), type);
    gtk_label_set_text(GTK_LABEL(label_), text.c_str());
    gtk_widget_hide(progress_);
    gtk_info_bar_set_response_sensitive(GTK_INFO_BAR(bar_), Cancel, FALSE);
    if (GtkWidget* cancel = gtk_info_bar_get_action_area(GTK_INFO_BAR(bar_))) {
      gtk_container_foreach(
          GTK_CONTAINER(cancel), +[](GtkWidget* button, gpointer) { gtk_widget_destroy(button); }, nullptr);
    }
    gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar_), TRUE);
  }

  void release_name() {
    if (!destination_.empty()) window_->gtk_app().downloads_running().erase(destination_.string());
  }

  void launch(const fs::path& path) {
    GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    if (uri) g_app_info_launch_default_for_uri_async(uri.get(), nullptr, nullptr, nullptr, nullptr);
  }

  // The file manager shows the file picked out in its folder; without one
  // on the bus, the folder opens as any folder would.
  void show_in_folder() {
    GCharPtr uri(g_filename_to_uri(destination_.c_str(), nullptr, nullptr));
    GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(window_->gtk_app().application()));
    if (!uri || !bus) {
      launch(folder_);
      return;
    }
    const gchar* uris[] = {uri.get(), nullptr};
    auto* folder = new fs::path(folder_);
    g_dbus_connection_call(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<fs::path> folder(static_cast<fs::path*>(data));
          GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
          if (answer) {
            g_variant_unref(answer);
            return;
          }
          GCharPtr folder_uri(g_filename_to_uri(folder->c_str(), nullptr, nullptr));
          if (folder_uri) g_app_info_launch_default_for_uri_async(folder_uri.get(), nullptr, nullptr, nullptr, nullptr);
        },
        folder);
  }

  GtkWebWindow* window_;  // the window that shows the bar
  WebKitDownload* download_;
  GtkWidget* bar_;
  GtkWidget* label_;
  GtkWidget* progress_;
  State state_ = State::Running;
  fs::path folder_, destination_;
  std::string name_;
};

// "Cancel the download of <name>?" in a bar above the page, as the program
// is about to quit or its last window to close; Keep Downloading ends that.
class DownloadQuestion {
 public:
  enum class Answer { Cancel, Keep, Ended };

  // `answered` is called once, with the download still held: with the
  // user's choice, with Ended when the download ended on its own meanwhile,
  // or with Keep when the window went.
  DownloadQuestion(DownloadBar& asked, std::function<void(Answer, WebKitDownload*)> answered)
      : download_(asked.download()), answered_(std::move(answered)) {
    g_object_ref(download_);
    bar_ = gtk_info_bar_new_with_buttons("Cancel _Download", CancelDownload, "_Keep Downloading", Keep, nullptr);
    gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), GTK_MESSAGE_QUESTION);
    const std::string text = "Cancel the download of " + asked.name() + "?";
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_box_pack_start(GTK_BOX(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_))), label, TRUE, TRUE, 0);
    // An Enter pressed on the way keeps the download.
    gtk_info_bar_set_default_response(GTK_INFO_BAR(bar_), Keep);
    g_signal_connect(bar_, "response", G_CALLBACK(&DownloadQuestion::on_response), this);
    g_signal_connect(bar_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       auto* question = static_cast<DownloadQuestion*>(self);
                       question->answer(Answer::Keep);
                       delete question;
                     }),
                     this);
    g_signal_connect(download_, "finished", G_CALLBACK(+[](WebKitDownload*, gpointer self) {
                       auto* question = static_cast<DownloadQuestion*>(self);
                       question->finished_ = true;
                       gtk_widget_destroy(question->bar_);  // deletes the question, which answers first
                     }),
                     this);
    GtkWebWindow& window = asked.window();
    window.gtk_app().trace(window.label(), "asks: " + text);
    window.add_bar(bar_, "download question");
    present();
  }
  ~DownloadQuestion() {
    g_signal_handlers_disconnect_by_data(download_, this);
    g_object_unref(download_);
  }
  DownloadQuestion(const DownloadQuestion&) = delete;
  DownloadQuestion& operator=(const DownloadQuestion&) = delete;

  void present() {
    GtkWidget* window = gtk_widget_get_toplevel(bar_);
    if (GTK_IS_WINDOW(window)) gtk_window_present(GTK_WINDOW(window));
    if (GtkWidget* buttons = gtk_info_bar_get_action_area(GTK_INFO_BAR(bar_))) {
      gtk_widget_child_focus(buttons, GTK_DIR_TAB_FORWARD);
    }
  }

 private:
  enum Response { CancelDownload = 1, Keep };

  static void on_response(GtkInfoBar*, gint response, gpointer data) {
    auto* self = static_cast<DownloadQuestion*>(data);
    self->answer(response == CancelDownload ? Answer::Cancel : Answer::Keep);
    gtk_widget_destroy(self->bar_);  // deletes this
  }

  // Once: the first of the user's choice, the download's end, the bar's going.
  void answer(Answer answer) {
    if (!answered_) return;
    // A download that ended meanwhile leaves nothing to keep or cancel.
    if (finished_) answer = Answer::Ended;
    auto answered = std::move(answered_);
    answered_ = nullptr;
    answered(answer, download_);
  }

  WebKitDownload* download_;
  GtkWidget* bar_;
  bool finished_ = false;
  std::function<void(Answer, WebKitDownload*)> answered_;
};

bool GtkWebWindow::download_allowed(WebKitDownload* download) {
  // From the last navigation the engine called the user's: a click's
  // handler that fetches a hundred files started one of them at most.
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  const bool user_started = uri && !gesture_navigation_.empty() && gesture_navigation_ == uri;
  gesture_navigation_.clear();
  std::string origin;
  if (const char* uri = webkit_web_view_get_uri(web_view_)) {
    WebKitSecurityOrigin* security = webkit_security_origin_new_for_uri(uri);
    GCharPtr text(webkit_security_origin_to_string(security));
    origin = text ? text.get() : "";
    webkit_security_origin_unref(security);
  }
  const auto kept = app_.site_permissions().find(origin, PermissionKind::Downloads);
  const DownloadStart start = app_.download_allowance().start(origin, user_started, kept);
  if (start == DownloadStart::save) return true;
  webkit_download_cancel(download);
  app_.trace(label_, std::string("download not saved, not started by the user: ") + (uri ? uri : ""));
  if (start == DownloadStart::ask) ask_permission(PermissionKind::Downloads, origin);
  return false;
}

void GtkWebWindow::take_download(WebKitDownload* download) {
  if (!download_allowed(download)) {
    download_coming_ = false;
    consider_showing();
    return;
  }
  GtkWebWindow* holder = this;
  // A window opened only to fetch a file has nothing to show: the window
  // that opened it shows the download, and it closes.
  // With no other window to show it, it stays in this one.
  if (!opener_label_.empty() && !page_shown_) {
    if (GtkWebWindow* heir = app_.download_heir(*this)) {
      holder = heir;
      became_download_ = true;
    }
  }
  download_coming_ = false;
  new DownloadBar(*holder, download);  // owned by its bar
  if (holder != this) {
    app_.trace(label_, "its first page became a download, shown in `" + holder->label() + "`");
  }
  consider_showing();
}

void GtkWebWindow::hand_over_downloads() {
  GtkWebWindow* heir = nullptr;
  const auto all = app_.downloads();  // a copy, as the bars are moved
  for (DownloadBar* bar : all) {
    if (&bar->window() != this || !bar->running()) continue;
    if (!heir) heir = app_.download_heir(*this);
    if (!heir) return;  // they go with the last window
    bar->move_to(*heir);
  }
}

bool GtkApp::download_running() const {
  return std::any_of(downloads_.begin(), downloads_.end(), [](const DownloadBar* bar) { return bar->running(); });
}

void GtkApp::ask_about_downloads(const std::function<void(bool go_on)>& then) {
  if (download_question_) {
    download_question_->present();
    return;
  }
  auto running =
      std::find_if(downloads_.begin(), downloads_.end(), [](const DownloadBar* bar) { return bar->running(); });
  if (running == downloads_.end()) {
    then(true);
    return;
  }
  const std::string name = (*running)->name();
  const std::string label = (*running)->window().label();
  download_question_ = new DownloadQuestion(
      **running, [this, then, name, label](DownloadQuestion::Answer answer, WebKitDownload* download) {
        download_question_ = nullptr;
        if (answer == DownloadQuestion::Answer::Keep) {
          trace(label, "the user keeps the download of " + name);
          then(false);
          return;
        }
        if (answer == DownloadQuestion::Answer::Cancel) {
          trace(label, "the user cancels the download of " + name);
          // The bar may have gone with its window meanwhile; then so has the download.
          for (DownloadBar* bar : downloads_) {
            if (bar->download() == download && bar->running()) {
              bar->cancel();
              break;
            }
          }
        }
        ask_about_downloads(then);
      });
}

}  // namespace shell::gtk

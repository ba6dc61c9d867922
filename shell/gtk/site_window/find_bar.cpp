/*
 * Searches the page's text from a bar with an entry, two buttons and a status label. A change of
 * the entry starts a count and a search on the view's find controller, whose answers come back
 * later as signals. `matches_` holds the position and the count between them, and show_status()
 * draws both after each step. Opening the bar runs a script that notes where the user was typing;
 * closing it ends the search, returns the focus to the page and runs the script that restores the
 * place.
 */
#include "site_window/find_bar.hpp"

#include "backend.hpp"

namespace shell::gtk {

namespace {

// Upper and lower case match each other, and a search past the last match goes on from the first.
constexpr guint find_options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

// Finding moves the page's selection to each match, so the place where the
// user was typing is noted when the bar opens and given back when it
// closes. In a world of its own, which the page can neither see nor reach.
constexpr const char* find_world = "find-bar";
// A text field has its own selection, noted as `start` and `end`; for an element without one, such
// as an editable block, they are null and the document's range is used. The range is cloned so
// that it does not follow the selection as finding moves it.
constexpr const char* note_typing_place = R"(
globalThis.typingPlace = (() => {
  const element = document.activeElement;
  const selection = getSelection();
  return {
    element,
    start: element && "selectionStart" in element ? element.selectionStart : null,
    end: element && "selectionEnd" in element ? element.selectionEnd : null,
    range: selection.rangeCount ? selection.getRangeAt(0).cloneRange() : null,
  };
})();)";
// The place is cleared first, so it is given back once. Nothing is done when the element has left
// the document or when it was only the body. The `try` covers elements that refuse a selection
// range.
constexpr const char* give_typing_place_back = R"(
(() => {
  const place = globalThis.typingPlace;
  globalThis.typingPlace = null;
  if (!place || !place.element || !place.element.isConnected || place.element === document.body) return;
  place.element.focus();
  if (place.start !== null) {
    try { place.element.setSelectionRange(place.start, place.end); } catch (error) {}
  } else if (place.range) {
    getSelection().removeAllRanges();
    getSelection().addRange(place.range);
  }
})();)";

// Runs without waiting: no callback is given, so a result or an error in the script goes
// unnoticed. The -1 means that the script ends at its NUL.
void run_in_find_world(WebKitWebView* view, const char* script) {
  webkit_web_view_evaluate_javascript(view, script, -1, find_world, nullptr, nullptr, nullptr, nullptr);
}

// Connected swapped, so `clicked` gets `data` as its first argument; that is why the callbacks
// below take only `self`.
GtkWidget* icon_button(const char* icon, const char* tip, GCallback clicked, gpointer data) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
  gtk_widget_set_tooltip_text(button, tip);
  g_signal_connect_swapped(button, "clicked", clicked, data);
  return button;
}

}  // namespace

// Builds the bar and connects its signals, but puts `bar_` into no window itself.
FindBar::FindBar(GtkWebWindow& window)
    : window_(window), controller_(webkit_web_view_get_find_controller(window.web_view())) {
  bar_ = gtk_search_bar_new();
  entry_ = gtk_search_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(entry_), 30);
  status_ = gtk_label_new("");
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_pack_start(GTK_BOX(row), entry_, FALSE, FALSE, 0);
  gtk_box_pack_start(
      GTK_BOX(row),
      icon_button("go-up-symbolic", "Previous match",
                  G_CALLBACK(+[](gpointer self) { static_cast<FindBar*>(self)->find_again(false); }), this),
      FALSE, FALSE, 0);
  gtk_box_pack_start(
      GTK_BOX(row),
      icon_button("go-down-symbolic", "Next match",
                  G_CALLBACK(+[](gpointer self) { static_cast<FindBar*>(self)->find_again(true); }), this),
      FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), status_, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(bar_), row);
  // The entry sits inside a box and not directly in the bar, so the bar has to be told which entry
  // is its own.
  gtk_search_bar_connect_entry(GTK_SEARCH_BAR(bar_), GTK_ENTRY(entry_));
  gtk_search_bar_set_show_close_button(GTK_SEARCH_BAR(bar_), TRUE);

  g_signal_connect(entry_, "search-changed", G_CALLBACK(&FindBar::on_search_changed), this);
  // Enter finds the next match, Shift+Enter the one before.
  g_signal_connect(entry_, "key-press-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer self) -> gboolean {
                     // Both Enter keys are taken, the main one and the keypad's; other keys go on
                     // to the entry.
                     if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter) return FALSE;
                     static_cast<FindBar*>(self)->find_again((event->state & GDK_SHIFT_MASK) == 0);
                     return TRUE;
                   }),
                   this);
  // The search entry sends these two signals for its own key bindings, Ctrl+G and Ctrl+Shift+G.
  g_signal_connect_swapped(entry_, "next-match",
                           G_CALLBACK(+[](gpointer self) { static_cast<FindBar*>(self)->find_again(true); }), this);
  g_signal_connect_swapped(entry_, "previous-match",
                           G_CALLBACK(+[](gpointer self) { static_cast<FindBar*>(self)->find_again(false); }), this);
  // This fires on opening as well as on closing; on_closed() tells the two apart.
  g_signal_connect(bar_, "notify::search-mode-enabled", G_CALLBACK(&FindBar::on_closed), this);
  g_signal_connect(controller_, "found-text", G_CALLBACK(&FindBar::on_found_text), this);
  g_signal_connect(controller_, "failed-to-find-text", G_CALLBACK(&FindBar::on_failed_to_find_text), this);
  g_signal_connect(controller_, "counted-matches", G_CALLBACK(&FindBar::on_counted_matches), this);
}

// The window's widgets are gone by now; its view, and so the controller,
// outlive this bar.
FindBar::~FindBar() { g_signal_handlers_disconnect_by_data(controller_, this); }

// The typing place is noted only when the bar was closed. Asked for again while open, it would
// note the selection a search has moved and lose the user's place.
void FindBar::show() {
  if (!gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar_))) run_in_find_world(window_.web_view(), note_typing_place);
  gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar_), TRUE);
  gtk_widget_grab_focus(entry_);
  // What was searched before is ready to be typed over.
  gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
  window_.gtk_app().trace(window_.label(), "find bar open");
}

// `matches_` starts afresh before anything is asked, so the answers are counted for the new text.
// An emptied entry ends the search, which removes the highlights, and shows no failure.
void FindBar::on_search_changed(GtkSearchEntry* entry, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  const char* text = gtk_entry_get_text(GTK_ENTRY(entry));
  WebKitFindController* controller = self->controller_;
  self->matches_.start();
  if (!text || !*text) {
    webkit_find_controller_search_finish(controller);
    self->show_status(false);
    return;
  }
  // Two requests with separate answers: the count comes back in on_counted_matches(), the search
  // in on_found_text() or on_failed_to_find_text(). G_MAXUINT sets no practical limit on the
  // matches.
  webkit_find_controller_count_matches(controller, text, find_options, G_MAXUINT);
  webkit_find_controller_search(controller, text, find_options, G_MAXUINT);
}

// The position is moved here and not when the engine answers, so the status is right at once. When
// `matches_` refuses the step, the engine is not asked.
void FindBar::find_again(bool forward) {
  if (!matches_.step(forward)) return;
  WebKitFindController* controller = controller_;
  if (forward) {
    webkit_find_controller_search_next(controller);
  } else {
    webkit_find_controller_search_previous(controller);
  }
  show_status(true);
}

// The engine also sends this signal after next and previous. Index 0 marks a search whose first
// result is still to come; at any other index the step is already counted, and recording it again
// would upset the position.
void FindBar::on_found_text(WebKitFindController*, guint count, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  // The first result of a new search shows its first match; the results of
  // next and previous were counted when they were asked for.
  if (self->matches_.index() != 0) return;
  self->matches_.found(count);
  self->show_status(true);
}

void FindBar::on_failed_to_find_text(WebKitFindController*, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  self->matches_.not_found();
  self->show_status(true);
}

// The count and the first result arrive separately, so each redraws the status with what is known
// by then.
void FindBar::on_counted_matches(WebKitFindController*, guint count, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  self->matches_.counted(count);
  self->show_status(true);
}

// `searched` is false for an emptied entry: its count of 0 is then no failure, and the error style
// is taken off. With `searched` true, a count of 0 marks the field.
void FindBar::show_status(bool searched) {
  const std::string status = find_status(matches_.index(), matches_.count(), searched);
  gtk_label_set_text(GTK_LABEL(status_), status.c_str());
  GtkStyleContext* style = gtk_widget_get_style_context(entry_);
  // No matches shows as such on the field itself.
  if (searched && matches_.count() == 0) {
    gtk_style_context_add_class(style, GTK_STYLE_CLASS_ERROR);
  } else {
    gtk_style_context_remove_class(style, GTK_STYLE_CLASS_ERROR);
  }
  if (searched) window_.gtk_app().trace(window_.label(), "find: " + status);
}

// Focus goes to the view before the script runs, because an element focused inside the page gets
// no keys while the entry still has the window's focus.
void FindBar::on_closed(GObject* bar, GParamSpec*, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  if (gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar))) return;
  webkit_find_controller_search_finish(self->controller_);
  WebKitWebView* view = self->window_.web_view();
  gtk_widget_grab_focus(GTK_WIDGET(view));
  run_in_find_world(view, give_typing_place_back);
  self->window_.gtk_app().trace(self->window_.label(), "find bar closed");
}

}  // namespace shell::gtk

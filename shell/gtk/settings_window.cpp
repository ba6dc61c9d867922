// The program's Settings window: a row for each of its settings, each
// change handed to the program at once (Handlers::on_setting_changed), and
// a line that says when it applies, or why it was not made.
#include "backend.hpp"

namespace shell::gtk {

namespace {

// What a widget's signal handlers need to report a change. All rows share the one `status` label,
// so it shows the latest answer, whichever setting it was for.
struct Row {
  GtkApp* app;
  GtkWidget* status;
  std::string key;
  std::string value;  // as last kept
};

// Hands a new value to the program and shows its answer. `row.value` moves on only when the
// program accepts: if "10" is kept and "ten" is refused, "10" stays the value compared with, and
// entering "ten" again asks the program again.
void change(Row& row, const std::string& value) {
  // An entry reports on Enter and again when it loses focus; this check keeps an accepted value
  // from being handed over twice.
  if (value == row.value) return;
  const Result<std::string> changed = row.app->handlers().on_setting_changed(row.key, value);
  const std::string said = changed ? *changed : changed.error();
  if (changed) row.value = value;
  gtk_label_set_text(GTK_LABEL(row.status), said.c_str());
  row.app->trace("", "setting " + row.key + " " + value + ": " + said);
}

// Kept with the widget until it is finalised, after its last signal.
Row* new_row(GtkWidget* widget, GtkApp& app, GtkWidget* status, const SettingsField& field) {
  auto* row = new Row{&app, status, field.key, field.value};
  g_object_set_data_full(G_OBJECT(widget), "vellmark-row", row, [](gpointer data) { delete static_cast<Row*>(data); });
  return row;
}

// Only for widgets that went through new_row(): on another one the lookup gives null, which is
// dereferenced here.
Row& row_of(gpointer widget) { return *static_cast<Row*>(g_object_get_data(G_OBJECT(widget), "vellmark-row")); }

// An entry's text as a value: an empty file field is none.
std::string entry_value(GtkEntry* entry) {
  // The reverse of what entry_for() does when it fills the field: "none" is shown as an empty
  // field and read back as "none". In a plain text field an empty text stays empty.
  std::string text = gtk_entry_get_text(entry);
  if (text.empty() && g_object_get_data(G_OBJECT(entry), "vellmark-file")) text = "none";
  return text;
}

// The state is set before the signal is connected, so filling in the current value does not count
// as a change by the user. A value other than "on" shows as off.
GtkWidget* switch_for(GtkApp& app, GtkWidget* status, const SettingsField& field) {
  GtkWidget* widget = gtk_switch_new();
  gtk_switch_set_active(GTK_SWITCH(widget), field.value == "on");
  gtk_widget_set_halign(widget, GTK_ALIGN_START);
  new_row(widget, app, status, field);
  g_signal_connect(widget, "notify::active", G_CALLBACK(+[](GtkSwitch* turned, GParamSpec*, gpointer) {
                     change(row_of(turned), gtk_switch_get_active(turned) ? "on" : "off");
                   }),
                   nullptr);
  return widget;
}

// Each choice's value is its row id and only the label is shown, so the id can go to change() as
// it is. As with the switch, the current choice is set before connecting.
GtkWidget* choice_for(GtkApp& app, GtkWidget* status, const SettingsField& field) {
  GtkWidget* widget = gtk_combo_box_text_new();
  for (const auto& [value, label] : field.choices) {
    gtk_combo_box_text_append(GTK_COMBO_BOX_TEXT(widget), value.c_str(), label.c_str());
  }
  gtk_combo_box_set_active_id(GTK_COMBO_BOX(widget), field.value.c_str());
  new_row(widget, app, status, field);
  g_signal_connect(widget, "changed", G_CALLBACK(+[](GtkComboBox* box, gpointer) {
                     // The id is null while no row is active, for example when the kept value
                     // matched none of the choices.
                     if (const char* id = gtk_combo_box_get_active_id(box)) change(row_of(box), id);
                   }),
                   nullptr);
  return widget;
}

// Text, taken when the user presses Enter or leaves the field. A file is
// named by its path; an empty field is none.
GtkWidget* entry_for(GtkApp& app, GtkWidget* status, const SettingsField& field) {
  const bool file = field.kind == SettingsField::Kind::File;
  GtkWidget* widget = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(widget), file && field.value == "none" ? "" : field.value.c_str());
  gtk_widget_set_hexpand(widget, TRUE);
  if (file) gtk_entry_set_placeholder_text(GTK_ENTRY(widget), "none");
  // For a text field this stores a null pointer, which is the same as storing nothing, so
  // entry_value() can test for the key alone.
  g_object_set_data(G_OBJECT(widget), "vellmark-file", GINT_TO_POINTER(file));
  new_row(widget, app, status, field);
  g_signal_connect(widget, "activate",
                   G_CALLBACK(+[](GtkEntry* entry, gpointer) { change(row_of(entry), entry_value(entry)); }), nullptr);
  // Returning FALSE lets GTK's own focus handling run as well; the entry needs it to leave its
  // focused state.
  g_signal_connect(widget, "focus-out-event", G_CALLBACK(+[](GtkWidget* entry, GdkEvent*, gpointer) -> gboolean {
                     change(row_of(entry), entry_value(GTK_ENTRY(entry)));
                     return FALSE;
                   }),
                   nullptr);
  return widget;
}

}  // namespace

// Keeps at most one Settings window: while one is open, a further call only brings it to the
// front. The fields are read from the description when the window is built.
void GtkApp::show_settings(GtkWebWindow& window) {
  if (settings_window_) {
    gtk_window_present(GTK_WINDOW(settings_window_));
    return;
  }
  const std::string& name = description_.shown_name();
  settings_window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* shown = GTK_WINDOW(settings_window_);
  gtk_window_set_title(shown, (name + " Settings").c_str());
  gtk_window_set_transient_for(shown, GTK_WINDOW(window.widget()));
  // The window goes away with the one it was opened from. The "destroy" handler below then clears
  // the pointer, without which the next call would present a dead widget.
  gtk_window_set_destroy_with_parent(shown, TRUE);
  gtk_window_set_default_size(shown, 520, -1);
  g_signal_connect(settings_window_, "destroy",
                   G_CALLBACK(+[](GtkWidget*, gpointer app) { static_cast<GtkApp*>(app)->settings_window_ = nullptr; }),
                   this);

  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
  gtk_container_set_border_width(GTK_CONTAINER(grid), 16);
  // Made before the rows because each of them keeps a pointer to it, though it is attached last,
  // below them.
  GtkWidget* status = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(status), 0);
  gtk_label_set_line_wrap(GTK_LABEL(status), TRUE);
  // The grid row to fill next. With three settings they take rows 0 to 2, and the status label
  // takes row 3 across both columns.
  int line = 0;
  for (const SettingsField& field : description_.settings) {
    GtkWidget* label = gtk_label_new_with_mnemonic(field.label.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    GtkWidget* widget = nullptr;
    switch (field.kind) {
      case SettingsField::Kind::Switch: widget = switch_for(*this, status, field); break;
      case SettingsField::Kind::Choice: widget = choice_for(*this, status, field); break;
      case SettingsField::Kind::Text:
      case SettingsField::Kind::File: widget = entry_for(*this, status, field); break;
    }
    // An underscore in the label marks its Alt key, which moves the focus to this widget.
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), widget);
    gtk_grid_attach(GTK_GRID(grid), label, 0, line, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), widget, 1, line, 1, 1);
    ++line;
  }
  gtk_grid_attach(GTK_GRID(grid), status, 0, line, 2, 1);
  gtk_container_add(GTK_CONTAINER(settings_window_), grid);
  gtk_widget_show_all(settings_window_);
  trace("", "settings shown");
}

}  // namespace shell::gtk

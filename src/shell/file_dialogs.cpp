// GTK file choosers for the page's open, folder and save dialogs.
#include "shell/file_dialogs.h"

#include "encoding/path_text.h"

namespace lintora::inline shell {

namespace {

// A filter without a name is named after its extensions: {"srt", "ass"} gives "*.srt *.ass". Its
// patterns come from filter_patterns, so each extension also matches in upper case.
void add_filters(GtkFileChooser* chooser, const std::vector<DialogFilter>& filters) {
  for (const auto& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    std::string name = f.name;
    if (name.empty()) {
      for (const auto& e : f.extensions) name += (name.empty() ? "*." : " *.") + e;
    }
    gtk_file_filter_set_name(filter, name.c_str());
    for (const auto& p : filter_patterns(f)) gtk_file_filter_add_pattern(filter, p.c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// Copies a string GLib allocated and frees it, with null giving the empty string. The caller must
// not use s afterwards.
std::string take_string(gchar* s) {
  std::string out = s != nullptr ? s : "";
  g_free(s);
  return out;
}

}  // namespace

std::vector<std::string> run_open_dialog(GtkWindow* parent, const OpenDialogOptions& options) {
  const bool folder = options.directory;
  // A title from the page wins. Otherwise the wording follows the mode.
  const char* title = !options.title.empty() ? options.title.c_str() : (folder ? "选择文件夹" : "选择文件");
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title, parent, folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "取消",
      GTK_RESPONSE_CANCEL, "打开", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, options.multiple);
  // Folder mode adds no filters, since they would only match files.
  if (!folder) add_filters(chooser, options.filters);
  if (!options.default_path.empty()) {
    gtk_file_chooser_set_current_folder(chooser, options.default_path.c_str());
  }
  std::vector<std::string> paths;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    // The list and its strings belong to the caller: take_string frees each string and
    // g_slist_free frees the nodes.
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* it = files; it != nullptr; it = it->next)
      paths.push_back(path_text_of(take_string(static_cast<gchar*>(it->data))));  // as the page holds names
    g_slist_free(files);
  }
  // Destroyed only after the filenames are read, since the chooser is the dialog itself.
  gtk_widget_destroy(dialog);
  return paths;
}

std::optional<std::string> run_save_dialog(GtkWindow* parent, const SaveDialogOptions& options) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new("保存文件", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "取消",
                                                  GTK_RESPONSE_CANCEL, "保存", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, options.filters);
  if (!options.default_path.empty()) {
    // A default path may be a bare file name or a full path.
    gchar* base = g_path_get_basename(options.default_path.c_str());
    // An absolute path sets the folder to its directory and the name to its last part:
    // "/home/u/a.srt" opens in "/home/u" with "a.srt". A bare "a.srt" only sets the name.
    if (g_path_is_absolute(options.default_path.c_str())) {
      gchar* dir = g_path_get_dirname(options.default_path.c_str());
      gtk_file_chooser_set_current_folder(chooser, dir);
      g_free(dir);
    }
    gtk_file_chooser_set_current_name(chooser, base);
    g_free(base);
  }
  std::optional<std::string> path;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    std::string chosen = path_text_of(take_string(gtk_file_chooser_get_filename(chooser)));
    // A null filename becomes empty through take_string and is answered as cancelled rather than
    // as an empty path.
    if (!chosen.empty()) path = chosen;
  }
  gtk_widget_destroy(dialog);
  return path;
}

}  // namespace lintora::inline shell

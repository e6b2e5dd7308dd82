// The native open and save dialogs (GTK file choosers). Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

#include "core/command_table.h"
#include "shell/dialog_options.h"

namespace lintora::inline shell {

// Shows a modal open dialog; the chosen paths, empty when cancelled.
std::vector<std::string> run_open_dialog(GtkWindow* parent, const OpenDialogOptions& options);

// Shows a modal save dialog (asks before overwriting); nullopt when cancelled.
std::optional<std::string> run_save_dialog(GtkWindow* parent, const SaveDialogOptions& options);

}  // namespace lintora::inline shell

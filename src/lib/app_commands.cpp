// Commands of src/lib: file utilities, source import, corrections, reports, history.
#include "commands.h"
#include "data_folder.h"

namespace lintora {

void register_app_commands(CommandTable& table) {
  table.add("kv_app_version", CommandKind::kSync,
            [](const Args&, AppContext&) -> Result<Json> { return Json(kAppVersion); });
}

}  // namespace lintora

// Resolving and creating the data folder.
#include "platform/data_folder.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/os_error.h"
#include "platform/platform.h"

namespace lintora::inline platform {

Result<std::string> data_folder() {
  auto base = platform::roaming_data_base();
  if (!base.ok()) return fail("无法获取数据目录：" + base.error());
  std::string folder = *base + "/" + kAppIdentifier;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail("无法创建数据目录：" + os_error_text(ec.value()));
  // create_directories reports no error for an existing non-folder; treat it as failure.
  if (!std::filesystem::is_directory(folder, ec)) return fail("无法创建数据目录：" + os_error_text(ENOTDIR));
  return folder;
}

}  // namespace lintora::inline platform

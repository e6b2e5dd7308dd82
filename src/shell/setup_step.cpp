// The set-up step: creates the data folder and builds the HTTP client before the page is served.
#include "shell/setup_step.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/atomic_file.h"
#include "platform/data_folder.h"
#include "core/os_error.h"
#include "platform/platform.h"
#include "network/service_client.h"

namespace lintora::inline shell {

namespace {
}

Result<std::string> prepare_data_folder() {
  auto base = platform::roaming_data_base();
  if (!base.ok()) return fail("获取配置目录失败：" + base.error());
  std::string folder = *base + "/" + kAppIdentifier;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail("创建配置目录失败：" + os_error_text(ec.value()));
  if (!std::filesystem::is_directory(folder, ec)) {
    return fail("创建配置目录失败：" + os_error_text(ENOTDIR));
  }
  // Temporary files of writes that never finished (the program was killed); a file written in
  // the last minutes may belong to another process still writing it.
  remove_stale_temp_files(folder, kStaleTempSeconds);
  remove_stale_temp_files(folder + "/history", kStaleTempSeconds);
  return folder;
}

Result<std::shared_ptr<void>> make_http_client() {
  // The one online-service client, shared by the asynchronous commands; its failure already
  // reads "初始化网络失败：{}".
  auto client = make_default_service_client();
  if (!client.ok()) return fail(client.error());
  return std::shared_ptr<void>(*client);
}

Result<SetupState> run_setup_step() {
  auto folder = prepare_data_folder();
  if (!folder.ok()) return fail(folder.error());
  auto client = make_http_client();
  if (!client.ok()) return fail(client.error());
  return SetupState{std::move(*folder), std::move(*client)};
}

}  // namespace lintora::inline shell

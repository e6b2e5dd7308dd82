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
constexpr long kStaleTempSeconds = 10 * 60;
}

Result<SetupState> run_setup_step() {
  auto base = platform::roaming_data_base();
  if (!base.ok()) return fail("获取配置目录失败：" + base.error());
  SetupState state;
  state.data_folder = *base + "/" + kAppIdentifier;
  std::error_code ec;
  std::filesystem::create_directories(state.data_folder, ec);
  if (ec) return fail("创建配置目录失败：" + os_error_text(ec.value()));
  if (!std::filesystem::is_directory(state.data_folder, ec)) {
    return fail("创建配置目录失败：" + os_error_text(ENOTDIR));
  }
  // Temporary files of writes that never finished (the program was killed); a file written in
  // the last minutes may belong to another process still writing it.
  remove_stale_temp_files(state.data_folder, kStaleTempSeconds);
  remove_stale_temp_files(state.data_folder + "/history", kStaleTempSeconds);
  // The one online-service client, shared by the asynchronous commands; its failure already
  // reads "初始化网络失败：{}".
  auto client = make_default_service_client();
  if (!client.ok()) return fail(client.error());
  state.http_client = *client;
  return state;
}

}  // namespace lintora::inline shell

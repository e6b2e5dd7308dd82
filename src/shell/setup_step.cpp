// The set-up step: creates the data folder and builds the HTTP client before the page is served.
#include "shell/setup_step.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/os_error.h"
#include "network/service_client.h"
#include "platform/data_folder.h"
#include "platform/platform.h"

namespace lintora::shell {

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
  // The one online-service client, shared by the asynchronous commands; its failure already
  // reads "初始化网络失败：{}".
  auto client = make_default_service_client();
  if (!client.ok()) return fail(client.error());
  state.http_client = *client;
  return state;
}

}  // namespace lintora::shell

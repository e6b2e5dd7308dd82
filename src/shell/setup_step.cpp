// The set-up step: creates the data folder and builds the HTTP client before the page is served.
#include "setup_step.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "data_folder.h"
#include "os_error.h"
#include "platform.h"

namespace lintora::shell {

namespace {

// The online-service client shared by the asynchronous commands.
// TODO(network): build it with the factory of src/network once that lands; until then the
// service commands find no client and report it themselves.
Result<std::shared_ptr<void>> build_http_client() { return std::shared_ptr<void>(); }

}  // namespace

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
  auto client = build_http_client();
  if (!client.ok()) return fail("初始化网络失败：" + client.error());
  state.http_client = *client;
  return state;
}

}  // namespace lintora::shell

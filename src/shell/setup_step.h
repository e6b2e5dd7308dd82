// The set-up step that runs before the page is served: the data folder and the HTTP client.
#pragma once

#include <memory>
#include <string>

#include "core/result.h"

namespace lintora::inline shell {

struct SetupState {
  std::string data_folder;            // created, absolute
  std::shared_ptr<void> http_client;  // the online-service client (lintora::ServiceClient)
};

// Creates the data folder, removes the temporary files that unfinished writes left in it, and
// builds the online-service client. Messages:
// "获取配置目录失败：{}", "创建配置目录失败：{}", "初始化网络失败：{}".
Result<SetupState> run_setup_step();

}  // namespace lintora::inline shell

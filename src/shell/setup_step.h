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

// Creates the data folder and removes the temporary files that unfinished writes left in it;
// the folder's absolute path. Messages: "获取配置目录失败：{}", "创建配置目录失败：{}".
Result<std::string> prepare_data_folder();

// Builds the online-service client (lintora::ServiceClient) and its TLS library. Message:
// "初始化网络失败：{}".
Result<std::shared_ptr<void>> make_http_client();

// Both, the folder first.
Result<SetupState> run_setup_step();

}  // namespace lintora::inline shell

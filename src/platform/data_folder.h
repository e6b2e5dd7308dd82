// The per-user data folder: the platform's data base folder joined with "com.koravex.lintora".
#pragma once

#include <string>

#include "core/result.h"

namespace lintora::inline platform {

inline constexpr const char* kAppIdentifier = "com.koravex.lintora";

// Resolves and creates the data folder afresh. Messages: "无法获取数据目录：{}",
// "无法创建数据目录：{}".
Result<std::string> data_folder();

}  // namespace lintora::inline platform

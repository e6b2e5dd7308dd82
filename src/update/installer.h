// Installer download (save with retries and fallback names) and verified start.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "core/command_table.h"
#include "core/result.h"
#include "network/service_client.h"

namespace lintora::inline update {

// Starts a program as a new process with no arguments, without waiting.
using SpawnFn = std::function<Status(const std::string& path)>;

// Writes `bytes` to `chosen` (5 attempts, `pause` after each failed one except the last), then
// to "{stem}-1.exe" … "{stem}-49.exe" beside it; returns the full path written, or the
// "保存安装包失败：文件正被其他程序占用（{}）…" message with the last system error text.
Result<std::string> save_installer(const std::string& chosen, std::string_view bytes,
                                   std::chrono::milliseconds pause = std::chrono::milliseconds(400));

// The whole kv_download_update: save dialog, download, save; returns the saved path.
Result<std::string> download_installer(const ServiceClient& client, AppContext& ctx, const std::string& latest_version);

// Verifies the file's Authenticode signature against `roots_pem` and only then starts it.
// Fails with "启动安装程序失败：{}"; on failure nothing is started.
Status launch_installer(const std::string& path, std::string_view roots_pem, const SpawnFn& spawn);

}  // namespace lintora::inline update

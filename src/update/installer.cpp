// Saving and starting the downloaded installer.
#include "update/installer.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "core/input_file.h"
#include "core/os_error.h"
#include "update/authenticode.h"

namespace lintora::inline update {

namespace fs = std::filesystem;

Result<std::string> save_installer(const std::string& chosen, std::string_view bytes, std::chrono::milliseconds pause) {
  std::error_code ec;
  fs::path target = fs::absolute(fs::path(chosen), ec);
  if (ec) target = fs::path(chosen);
  // Any failed write counts as "the file is in use": on Windows that is nearly always the cause
  // (a scanner or a running copy of the last installer); on Linux the same retry also rides out
  // a text-file-busy target.
  std::string last_error;
  constexpr int kAttempts = 5;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    Status written = write_whole_file(target.string(), bytes);
    if (written.ok()) return target.string();
    last_error = written.error();
    if (attempt < kAttempts) std::this_thread::sleep_for(pause);
  }
  std::string stem = target.filename().stem().string();
  if (stem.empty()) stem = "koravex-lintora";
  fs::path folder = target.parent_path();
  for (int n = 1; n <= 49; ++n) {
    fs::path alternative = folder / (stem + "-" + std::to_string(n) + ".exe");
    Status written = write_whole_file(alternative.string(), bytes);
    if (written.ok()) return alternative.string();
    last_error = written.error();
  }
  return fail("保存安装包失败：文件正被其他程序占用（" + last_error +
              "）。请关闭可能占用该文件的程序（如杀毒软件、资源管理器预览、上次下载的安装包）后重试。");
}

Result<std::string> download_installer(const ServiceClient& client, AppContext& ctx, const std::string& latest_version) {
  SaveDialogOptions options;
  options.default_path = "koravex-lintora-" + latest_version + ".exe";
  options.filters.push_back(DialogFilter{"Windows 安装包", {"exe"}});
  std::optional<std::string> chosen = ctx.save_dialog(options);
  if (!chosen) return fail("已取消下载");
  if (chosen->empty()) return fail("无法获取下载路径：the chosen location is empty");
  if (chosen->find("://") != std::string::npos) {
    return fail("无法获取下载路径：the chosen location is not a local file: " + *chosen);
  }

  HttpOutcome got = client.get(client.download_url());
  if (!got.responded) return fail("下载失败：" + got.error);
  if (got.status < 200 || got.status > 299) return fail("下载失败：HTTP " + http_status_text(got.status));
  if (!got.complete) return fail("下载中断：" + got.error);
  return save_installer(*chosen, got.body);
}

// An installer is far larger than any subtitle, but still read whole to be checked before it starts.
constexpr uint64_t kMaxInstallerBytes = 1024ull * 1024 * 1024;

Status launch_installer(const std::string& path, std::string_view roots_pem, const SpawnFn& spawn) {
  const std::string prefix = "启动安装程序失败：";
  auto image = read_input_file(path, kMaxInstallerBytes);
  if (!image.ok()) return fail(prefix + image.error());
  Status verified = verify_authenticode(*image, roots_pem);
  if (!verified.ok()) return fail(prefix + verified.error());
  // A downloaded file is not executable on Linux; the verified installer is made runnable for
  // its owner right before it is started.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(prefix + os_error_text(errno));
  if ((st.st_mode & S_IXUSR) == 0 && ::chmod(path.c_str(), (st.st_mode & 07777) | S_IXUSR) != 0) {
    return fail(prefix + os_error_text(errno));
  }
  Status started = spawn(path);
  if (!started.ok()) return fail(prefix + started.error());
  return ok_status();
}

}  // namespace lintora::inline update

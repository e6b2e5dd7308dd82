// The update commands: version check, installer download and verified start.
#include "update/update_commands.h"

#include "core/version.h"
#include "network/service_api.h"
#include "network/service_commands.h"
#include "network/service_config.h"
#include "platform/platform.h"

namespace lintora::inline update {
namespace {

// Queries the service with action tool_detail and the tool key, then has update_info compare the
// answer with the running version; a failed request yields the "获取版本信息失败" message.
Result<Json> check_update(const Args&, AppContext& ctx) {
  LINTORA_TRY(client, service_client_for(ctx));
  std::string url = client->api_url() + "?" + form_encode({{"action", "tool_detail"}, {"key", kToolKey}});
  LINTORA_TRY(response, read_api_response(client->get(url), "获取版本信息失败"));
  return update_info(response, kAppVersion, client->download_url());
}

// Requires a string latestVersion argument; any failing step returns early, and success answers
// with the saved installer's path.
Result<Json> download_update(const Args& args, AppContext& ctx) {
  LINTORA_TRY(version, args.get<std::string>("latestVersion"));
  LINTORA_TRY(client, service_client_for(ctx));
  LINTORA_TRY(path, download_installer(*client, ctx, version));
  return Json(path);
}

}  // namespace

void add_update_commands(CommandTable& table, SpawnFn spawn) {
  table.add("kv_check_update", CommandKind::kAsync, check_update);
  table.add("kv_download_update", CommandKind::kAsync, download_update);
  table.add("kv_launch_installer", CommandKind::kAsync,
            [spawn = std::move(spawn)](const Args& args, AppContext& ctx) -> Result<Json> {
              LINTORA_TRY(path, args.get<std::string>("path"));
              LINTORA_TRY(client, service_client_for(ctx));
              // A failed signature check or start returns here, so exit is never requested.
              LINTORA_TRY(started, launch_installer(path, client->roots_pem(), spawn));
              (void)started;
              // Exit is requested only after the installer started.
              ctx.request_exit(0);
              return Json(nullptr);
            });
}

// Real processes come from platform::spawn_detached.
void register_update_commands(CommandTable& table) { add_update_commands(table, platform::spawn_detached); }

}  // namespace lintora::inline update

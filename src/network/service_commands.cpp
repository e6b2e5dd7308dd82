// The online-service commands: feedback and reviews, and the shared client.
#include "network/service_commands.h"

#include <cstdint>
#include <mutex>

#include "network/service_api.h"
#include "network/service_config.h"

namespace lintora::inline network {
namespace {

// The signed 32-bit `priority` argument, with the decoder's texts ("expected i32").
Result<int32_t> get_i32(const Args& args, const char* key) {
  // Reads the raw JSON first, so the two kinds of failure can be told apart.
  LINTORA_TRY(raw, args.get<Json>(key));
  auto wide = Decode<int64_t>::from(raw);
  std::string problem;
  // 1.5 or "3" fail as the wrong type; 3000000000 is an integer but fails as an invalid value,
  // being outside the i32 range.
  if (!raw.is_number_integer()) {
    problem = invalid_type(raw, "i32").message;
  } else if (!wide.ok() || *wide < INT32_MIN || *wide > INT32_MAX) {
    problem = invalid_value(raw, "i32").message;
  } else {
    return static_cast<int32_t>(*wide);
  }
  return fail(std::string("invalid args `") + key + "` for command `" + args.command() + "`: " + problem);
}

// Every argument is checked before the client is obtained, so a bad argument fails without
// touching the network.
Result<Json> feedback(const Args& args, AppContext& ctx) {
  LINTORA_TRY(category, args.get<std::string>("category"));
  LINTORA_TRY(content, args.get<std::string>("content"));
  LINTORA_TRY(contact, args.get<std::string>("contact"));
  LINTORA_TRY(title, args.get<std::string>("title"));
  LINTORA_TRY(priority, get_i32(args, "priority"));
  LINTORA_TRY(client, service_client_for(ctx));
  std::string body = form_encode({{"action", "feedback"},
                                  {"category", category},
                                  {"title", title},
                                  {"content", content},
                                  {"contact", contact},
                                  {"priority", std::to_string(priority)}});
  return read_api_response(client->post_form(client->api_url(), body), "提交反馈失败");
}

Result<Json> reviews(const Args& args, AppContext& ctx) {
  LINTORA_TRY(key, args.get<std::string>("key"));
  LINTORA_TRY(client, service_client_for(ctx));
  // The query string uses the same form encoding as POST bodies.
  std::string url = client->api_url() + "?" + form_encode({{"action", "reviews"}, {"key", key}});
  return read_api_response(client->get(url), "获取评价失败");
}

}  // namespace

// Uses the client stored in the context when there is one. Otherwise a process-wide fallback is
// built under the mutex, so concurrent first calls build only one. A failed build leaves fallback
// empty, and the next call tries again.
Result<std::shared_ptr<ServiceClient>> service_client_for(AppContext& ctx) {
  if (auto shared = ctx.service(kHttpServiceName)) return std::static_pointer_cast<ServiceClient>(shared);
  static std::mutex mu;
  static std::shared_ptr<ServiceClient> fallback;
  std::lock_guard<std::mutex> lock(mu);
  if (!fallback) {
    LINTORA_TRY(made, make_default_service_client());
    fallback = std::move(made);
  }
  return fallback;
}

void register_service_commands(CommandTable& table) {
  table.add("kv_feedback", CommandKind::kAsync, feedback);
  table.add("kv_reviews", CommandKind::kAsync, reviews);
}

}  // namespace lintora::inline network

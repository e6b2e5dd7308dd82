// Compact JSON output.
#include "core/json.h"

namespace lintora {

std::string dump_json(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace lintora

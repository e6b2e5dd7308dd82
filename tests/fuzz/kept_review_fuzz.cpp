// libFuzzer target: bringing back a kept review from whatever is on disk. The input is cut at NUL
// bytes into the large part, the small part and the files of the batch, written to a fresh folder;
// loading never fails hard, gives back an object when it gives anything, names every file it set
// aside, and leaves no unreadable part where it was.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/review_state.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lintora;
  static const fs::path dir = [] {
    char tmpl[] = "/tmp/kept-review-fuzz-XXXXXX";
    return fs::path(::mkdtemp(tmpl));
  }();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove(e.path(), ec);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> pieces;
  for (size_t at = 0; at <= input.size();) {
    size_t end = input.find('\0', at);
    if (end == std::string_view::npos) end = input.size();
    pieces.push_back(input.substr(at, end - at));
    at = end + 1;
  }
  const char* names[] = {kReviewStateName, kReviewMarksName, "review-file-0-0.json", "review-file-0-1.json",
                         "review-file-t-0.json"};
  for (size_t k = 0; k < pieces.size() && k < std::size(names); ++k)
    std::ofstream(dir / names[k], std::ios::binary) << pieces[k];

  std::vector<std::string> aside;
  auto kept = load_review_state(dir.string(), &aside);
  if (kept) {
    if (!kept->base.is_object()) std::abort();
    if (!kept->marks.is_null() && !kept->marks.is_object()) std::abort();
    if (kept->base.contains("files") && kept->base["files"].is_array()) {
      for (const Json& f : kept->base["files"])
        if (!f.is_null() && !f.is_object()) std::abort();
    }
  }
  for (const std::string& name : aside) {
    if (name.find(".unreadable-") == std::string::npos || !fs::exists(dir / name)) std::abort();
  }
  // a save and a load of what came back give it back
  if (kept && kept->base.contains("files") && kept->base["files"].is_array()) {
    Json base = kept->base;
    for (Json& f : base["files"])
      if (f.is_null()) f = Json::object();
    if (save_review_state(dir.string(), base, Json::object()).ok()) {
      auto again = load_review_state(dir.string());
      if (!again || again->base != base) std::abort();
    }
  }
  return 0;
}

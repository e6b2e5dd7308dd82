// libFuzzer target: loading the history store when one of its files holds arbitrary bytes (the index,
// a run file, or the older single-file form). Listing and loading never fail hard, and the bytes
// are never lost: a file that cannot be read is set aside, not overwritten or removed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "app/history.h"
#include "core/atomic_file.h"
#include "encoding/decode_text.h"

namespace {

namespace fs = std::filesystem;

std::string g_data;  // the data folder the store uses

void put(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool some_file_holds(std::string_view bytes) {
  for (const auto& e : fs::recursive_directory_iterator(g_data)) {
    if (e.is_regular_file() && e.file_size() == bytes.size() && slurp(e.path()) == bytes) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A folder of its own in memory when possible: every input rewrites it.
  const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  const fs::path home = base / ("lintora-history-fuzz-" + std::to_string(::getpid()));
  fs::create_directories(home);
  ::setenv("XDG_DATA_HOME", home.c_str(), 1);
  g_data = (home / "com.koravex.lintora").string();
  static std::string folder = home.string();
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(folder, ec);
  });
  return 0;
}

// Input: one byte choosing the file (index, run file, run file named by a good index, older single
// file), then that file's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lintora;
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::error_code ec;
  fs::remove_all(g_data, ec);
  const fs::path folder = fs::path(g_data) / "history";
  fs::create_directories(folder);
  switch (data[0] % 4) {
    case 0:
      put(folder / "index.json", bytes);
      break;
    case 1:
      put(folder / "r-7.json", bytes);
      break;
    case 2:
      put(folder / "index.json",
          R"({"next":8,"runs":[{"id":"a","time":"t","sub_name":"s","format":"SRT","sub_count":1,)"
          R"("source_name":"n","source_chars":1,"diff_count":0,"applied_count":0,"file":"r-7.json"}]})");
      put(folder / "r-7.json", bytes);
      break;
    default:
      put(fs::path(g_data) / "history.json", bytes);
      break;
  }

  const auto listed = history_list();
  // Opening the store keeps a readable file as it is and sets an unreadable one aside.
  if (!bytes.empty() && !some_file_holds(bytes)) std::abort();
  std::vector<std::string> loaded_ids;
  for (const HistoryRecord& meta : listed) {
    auto loaded = history_load(meta.id);
    if (loaded.ok()) {
      if (loaded->id != meta.id) std::abort();
      loaded_ids.push_back(meta.id);
    } else if (loaded.error() != "记录不存在") {
      std::abort();
    }
  }
  // A run that loaded is still listed afterwards (a run that did not is dropped from the index).
  const auto again = history_list();
  for (const std::string& id : loaded_ids) {
    bool found = false;
    for (const HistoryRecord& meta : again) found = found || meta.id == id;
    if (!found) std::abort();
  }
  (void)history_take_notice();

  // The older reader on the same bytes: what it reads writes back as the same runs.
  put(fs::path(g_data) / "probe.json", bytes);
  const auto records = load_history_file((fs::path(g_data) / "probe.json").string());
  if (!records.empty()) {
    auto text = serialize_history(records);
    if (!text.ok()) return 0;  // text the strict writer refuses (it was read leniently)
    put(fs::path(g_data) / "probe.json", *text);
    if (load_history_file((fs::path(g_data) / "probe.json").string()) != records) std::abort();
  }
  return 0;
}

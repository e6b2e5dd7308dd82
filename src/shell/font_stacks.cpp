// Font stacks of the page's style sheet cut down to the families this machine has.
#include "shell/font_stacks.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <vector>

namespace lintora::inline shell {

namespace {

constexpr std::array<std::string_view, 9> kGenericFamilies = {
    "serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui", "ui-sans-serif", "ui-serif", "ui-monospace"};

struct Family {
  std::string text;  // as written, quotes included
  std::string name;  // the family's name
  bool generic = false;
};

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The families of a font-family value, or nothing when it holds what a plain list does not
// (escapes, var(), a quote inside a name): such a value is left alone.
std::optional<std::vector<Family>> families_of(std::string_view value) {
  std::vector<Family> out;
  size_t start = 0;
  while (start <= value.size()) {
    size_t comma = value.find(',', start);
    if (comma == std::string_view::npos) comma = value.size();
    const std::string_view item = trimmed(value.substr(start, comma - start));
    if (item.empty() || item.find_first_of("\\()") != std::string_view::npos) return std::nullopt;
    Family f;
    f.text = std::string(item);
    const char q = item.front();
    if (q == '"' || q == '\'') {
      if (item.size() < 2 || item.back() != q || item.substr(1, item.size() - 2).find(q) != std::string_view::npos) {
        return std::nullopt;
      }
      f.name = std::string(item.substr(1, item.size() - 2));
    } else {
      if (item.find_first_of("\"'") != std::string_view::npos) return std::nullopt;
      // An unquoted name of several words means the words joined by single spaces.
      std::string name;
      bool space = false;
      for (char c : item) {
        if (std::isspace(static_cast<unsigned char>(c))) {
          space = true;
          continue;
        }
        if (space) name += ' ';
        name += c;
        space = false;
      }
      f.name = name;
      f.generic = std::find(kGenericFamilies.begin(), kGenericFamilies.end(), lower(name)) != kGenericFamilies.end();
    }
    out.push_back(std::move(f));
    start = comma + 1;
  }
  return out;
}

std::string trimmed_value(std::string_view value, const FamilyAvailable& available) {
  const auto families = families_of(value);
  if (!families) return std::string(value);
  std::vector<std::string> kept;
  for (const Family& f : *families) {
    if (f.generic || available(f.name)) kept.push_back(f.text);
  }
  // A stack with no generic family and none of its families here stays as written.
  if (kept.size() == families->size() || kept.empty()) return std::string(value);
  // The value's own white space around the list stays.
  const std::string_view list = trimmed(value);
  const size_t lead = static_cast<size_t>(list.data() - value.data());
  std::string out(value.substr(0, lead));
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += ", ";
    out += kept[i];
  }
  out.append(value.substr(lead + list.size()));
  return out;
}

}  // namespace

std::string trim_font_stacks(std::string_view css, std::span<const std::string_view> properties,
                             const FamilyAvailable& available) {
  std::string out;
  out.reserve(css.size());
  size_t pos = 0;
  while (pos < css.size()) {
    // The next declaration of one of the properties: its name after "{", ";" or white space.
    size_t best = std::string_view::npos;
    size_t name_len = 0;
    for (std::string_view p : properties) {
      size_t at = css.find(p, pos);
      while (at != std::string_view::npos) {
        const bool starts = at == 0 || css[at - 1] == '{' || css[at - 1] == ';' ||
                            std::isspace(static_cast<unsigned char>(css[at - 1]));
        size_t after = at + p.size();
        while (after < css.size() && std::isspace(static_cast<unsigned char>(css[after]))) ++after;
        if (starts && after < css.size() && css[after] == ':') break;
        at = css.find(p, at + 1);
      }
      if (at != std::string_view::npos && at < best) {
        best = at;
        name_len = p.size();
      }
    }
    if (best == std::string_view::npos) break;
    const size_t colon = css.find(':', best + name_len);
    const size_t end = css.find_first_of(";}", colon + 1);
    if (end == std::string_view::npos) break;
    out.append(css.substr(pos, colon + 1 - pos));
    out += trimmed_value(css.substr(colon + 1, end - colon - 1), available);
    pos = end;
  }
  out.append(css.substr(std::min(pos, css.size())));
  return out;
}

bool fontconfig_family_available(const std::string& family) {
  FcConfig* config = FcConfigGetCurrent();  // loads the configuration on first use
  if (config == nullptr) return true;
  {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(config, pattern, objects);
    const bool installed = fonts == nullptr || fonts->nfont > 0;
    if (fonts != nullptr) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (installed) return true;
  }
  // The font fontconfig gives for a family name: its file and index.
  auto resolved = [config](const char* name) -> std::optional<std::pair<std::string, int>> {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return std::nullopt;
    FcChar8* file = nullptr;
    int index = 0;
    std::optional<std::pair<std::string, int>> out;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      out.emplace(reinterpret_cast<const char*>(file), index);
    }
    FcPatternDestroy(match);
    return out;
  };
  // A name fontconfig has a rule for (an alias to another font) resolves apart from a made-up one.
  const auto own = resolved(family.c_str());
  const auto unknown = resolved("lintora-no-such-font-family");
  return !own || !unknown || *own != *unknown;
}

}  // namespace lintora::inline shell

// Font stacks cut down to the families the machine has, the rest of the style sheet untouched.
#include "shell/font_stacks.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/page_assets.h"

namespace lintora::shell {
namespace {

constexpr std::array<std::string_view, 2> kProps = {"--font", "--mono"};

TEST(TrimFontStacks, KeepsOnlyFamiliesTheMachineHas) {
  const std::set<std::string> installed = {"Segoe UI", "Noto Sans CJK SC", "Liberation Mono"};
  const FamilyAvailable available = [&](const std::string& family) { return installed.count(family) > 0; };
  struct Case {
    const char* name;
    const char* css;
    const char* expected;
  } cases[] = {
      {"missing families dropped, generic kept",
       ":root {\n  --font: \"PingFang SC\", \"Microsoft YaHei\", \"Segoe UI\", sans-serif;\n}",
       ":root {\n  --font: \"Segoe UI\", sans-serif;\n}"},
      {"nothing installed: the generic alone", ":root{--font:\"PingFang SC\",sans-serif}", ":root{--font:sans-serif}"},
      {"unquoted names, one of several words", "a{--mono: SF   Mono, Consolas, Liberation  Mono, monospace;}",
       "a{--mono: Liberation  Mono, monospace;}"},
      {"single quotes", "a{--font:'X', 'Noto Sans CJK SC' ;}", "a{--font:'Noto Sans CJK SC' ;}"},
      {"every family there: unchanged", "a{--font: \"Segoe UI\", serif;}", "a{--font: \"Segoe UI\", serif;}"},
      // no generic family to fall back on: the stack stays as written
      {"no generic, nothing installed", "a{--font: \"PingFang SC\";}", "a{--font: \"PingFang SC\";}"},
      // other properties, uses of the property and longer names are not declarations of it
      {"other declarations untouched",
       "b{font-family: var(--font); --font-size: \"PingFang SC\"; x--font: \"A\", serif;}",
       "b{font-family: var(--font); --font-size: \"PingFang SC\"; x--font: \"A\", serif;}"},
      // values the list reader does not take are left alone
      {"escape", "a{--font: \"Ping\\\"Fang\", sans-serif;}", "a{--font: \"Ping\\\"Fang\", sans-serif;}"},
      {"function", "a{--font: var(--x), \"Z\", sans-serif;}", "a{--font: var(--x), \"Z\", sans-serif;}"},
      {"empty entry", "a{--font: \"Z\",, sans-serif;}", "a{--font: \"Z\",, sans-serif;}"},
      {"both stacks, each its own generic",
       ":root{--font: \"Z\", sans-serif; --mono: \"SF Mono\", monospace}",
       ":root{--font: sans-serif; --mono: monospace}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trim_font_stacks(c.css, kProps, available), c.expected);
  }
}

TEST(TrimFontStacks, ThePageStyleSheetKeepsItsStacksWhenEveryFamilyIsThere) {
  const PageAsset* sheet = find_page_asset("/page.css");
  ASSERT_NE(sheet, nullptr);
  int asked = 0;
  const FamilyAvailable all = [&](const std::string&) { return ++asked > 0; };
  EXPECT_EQ(trim_font_stacks(sheet->data, kProps, all), sheet->data);
  EXPECT_GE(asked, 2);  // the sheet's stacks are found where the window looks for them
  const FamilyAvailable none = [](const std::string&) { return false; };
  const std::string trimmed = trim_font_stacks(sheet->data, kProps, none);
  EXPECT_NE(trimmed.find("--font: sans-serif;"), std::string::npos);
  EXPECT_NE(trimmed.find("--mono: monospace;"), std::string::npos);
}

TEST(FontconfigFamilyAvailable, TellsMadeUpFamiliesFromInstalledOnesAndAliases) {
  EXPECT_FALSE(fontconfig_family_available("Kv No Such Family 7f3a"));
  // the family of the font fontconfig gives for sans-serif is installed
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) GTEST_SKIP() << "no fonts installed";
  FcChar8* family = nullptr;
  ASSERT_EQ(FcPatternGetString(match, FC_FAMILY, 0, &family), FcResultMatch);
  EXPECT_TRUE(fontconfig_family_available(reinterpret_cast<const char*>(family)));
  FcPatternDestroy(match);
  // a generic name is no font's family, but fontconfig has rules for it
  EXPECT_TRUE(fontconfig_family_available("monospace"));
}

}  // namespace
}  // namespace lintora::shell

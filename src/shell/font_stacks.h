// Font stacks of the page's style sheet cut down to the families this machine has.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace lintora::inline shell {

// Whether the engine would find a font for a family.
using FamilyAvailable = std::function<bool(const std::string& family)>;

// The style sheet with each declaration of the named custom properties (font-family lists, for
// instance `--font: "PingFang SC", sans-serif;`) keeping only the families `available` accepts and
// the generic families; a stack where nothing but generic families would stay keeps its own
// families too. Everything else stays byte for byte. The engine skips a family it cannot find
// anyway, but only after asking for it again for nearly every character it lays out.
std::string trim_font_stacks(std::string_view css, std::span<const std::string_view> properties,
                             const FamilyAvailable& available);

// The fontconfig answer for FamilyAvailable: false only when no installed font carries the family's
// name and fontconfig resolves it as it resolves a made-up name (no alias rule names it), the
// families the engine passes over; a family fontconfig maps to a font of its own stays.
bool fontconfig_family_available(const std::string& family);

}  // namespace lintora::inline shell

// How the web view draws: through GL on the GPU, or with the CPU alone.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace lintora::inline shell {

// The variable WebKitGTK reads once, when its first view is made: any value but "0" makes it draw
// without GL.
inline constexpr const char* kNoCompositingVariable = "WEBKIT_DISABLE_COMPOSITING_MODE";

// Whether a folder of DRM devices holding `entries` offers a GPU to draw with (a render node,
// "renderD128").
bool has_render_node(std::span<const std::string> entries);

// The value to give kNoCompositingVariable, or nothing to leave it as it is. A value the user set
// stays. Without a render node GL is a software rasteriser: it draws no faster than the CPU path,
// and setting it up (the driver, its shader compiler) costs the window a good part of its start.
std::optional<std::string> no_compositing_value(const char* current, bool render_node);

// Reads the DRM folder and sets kNoCompositingVariable when the window should draw with the CPU.
// Call before GTK and WebKit start (the web processes inherit it).
void choose_drawing_mode(const std::string& dri_folder = "/dev/dri");

}  // namespace lintora::inline shell

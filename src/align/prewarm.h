// The character tables of the alignment, built ahead of the first check.
#pragma once

namespace lintora::inline align {

// Builds the homophone and similar-shape group maps, the pinyin readings, the packed reading table
// and the traditional-to-simplified map, which the first alignment would otherwise build while the
// user waits. Safe from any thread and any number of times: the first call builds, a concurrent one
// waits for it, later ones return at once.
void prewarm_alignment_tables();

}  // namespace lintora::align

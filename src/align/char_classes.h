// Character classes of the alignment engine: white space, punctuation, folding, similarity groups.
#pragma once

#include <cstdint>

#include "encoding/unicode_props.h"

namespace lintora::inline align {

// The 54 punctuation characters that punctuation differences are made of.
bool is_punct(char32_t c);
// Common full-width and typographic punctuation to ASCII, ASCII capitals to lower case.
char32_t fold_char(char32_t c);

// Homophone group number of c (1-based, the later group for a character listed twice), 0 when none.
uint8_t homophone_group(char32_t c);
// Similar-shape group number of c (1-based), 0 when none.
uint8_t shape_group(char32_t c);

// a != b and both stand in the same homophone group.
bool is_homophone(char32_t a, char32_t b);
// a != b and both stand in the same similar-shape group.
bool is_similar_shape(char32_t a, char32_t b);

}  // namespace lintora::inline align

// Placeholder until the decoder lands: strict UTF-8 only.
#include "decode_text.h"

namespace lintora {

DecodedText decode_text(std::string_view bytes) { return {std::string(bytes), "UTF-8"}; }

}  // namespace lintora

// libFuzzer target: DOCX import from raw archive bytes (in memory), and the document text scan.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/source_import.h"
#include "docx/docx_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto r = lintora::import_docx(bytes);
  if (r.ok() && r->chars > r->text.size()) __builtin_trap();
  // The scan on its own, so XML shapes are explored without going through an archive.
  std::string text = lintora::extract_document_text(bytes);
  if (text.size() > bytes.size()) __builtin_trap();
  return 0;
}

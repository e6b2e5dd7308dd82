// build_diffs: replace / delete / insert / punct items with hints and byte offsets.
#include "align/diffs.h"

#include "align/char_classes.h"
#include "align/robust/robust_costs.h"
#include "align/utf8.h"

namespace lintora::inline align {

namespace {

// What is attached to the first character of a unit (a unit is never empty).
std::string_view attachments_of(std::string_view unit) { return unit.substr(decode_utf8_at(unit, 0).length); }

// Characters written with attachments on both sides, and different ones (a skin tone for another).
// Attachments on one side only are no difference: the corrected text keeps the subtitle's.
bool attachments_differ(std::string_view sub_unit, std::string_view src_unit) {
  const std::string_view a = attachments_of(sub_unit), b = attachments_of(src_unit);
  return !a.empty() && !b.empty() && a != b;
}

}  // namespace

std::vector<DiffItem> build_diffs(std::span<const AlignOp> ops, const NormalizedText& sub, const NormalizedText& src,
                                  size_t run_start, bool flag_punct, CostModel model) {
  const bool robust = model == CostModel::kRobust;
  std::vector<DiffItem> items;
  const size_t run_offset = byte_offset_at(src, run_start);
  for (const AlignOp& op : ops) {
    const bool has_sub = op.sub_ch != kNoChar;
    const bool has_src = op.src_ch != kNoChar;
    DiffItem item;
    if (has_sub && has_src) {
      const char32_t sub_raw = sub.raw[op.sub_idx];
      const char32_t src_raw = src.raw[run_start + op.src_idx];
      if (op.sub_ch != op.src_ch) {
        item.diff_type = "replace";
        if (robust ? robust_homophone(op.sub_ch, op.src_ch) : is_homophone(op.sub_ch, op.src_ch)) {
          item.hint = kHintHomophone;
        } else if (is_similar_shape(op.sub_ch, op.src_ch)) {
          item.hint = kHintShape;
        }
      } else if (sub_raw != src_raw && flag_punct && is_punct(sub_raw) && is_punct(src_raw)) {
        item.diff_type = "punct";
      } else if (robust && sub_raw != src_raw && is_latin_letter(sub_raw) && is_latin_letter(src_raw)) {
        item.diff_type = "replace";  // letters in another case: the corrected text takes the script's
      } else if (attachments_differ(unit_text(sub, op.sub_idx), unit_text(src, run_start + op.src_idx))) {
        item.diff_type = "replace";
      } else {
        continue;
      }
      item.sub_char = unit_text(sub, op.sub_idx);
      item.src_char = unit_text(src, run_start + op.src_idx);
    } else if (robust && !flag_punct && is_robust_punct(has_sub ? op.sub_ch : op.src_ch)) {
      continue;  // a punctuation-only difference the user asked not to see
    } else if (has_sub) {
      item.diff_type = "delete";
      item.sub_char = unit_text(sub, op.sub_idx);
    } else if (has_src) {
      item.diff_type = "insert";
      item.src_char = unit_text(src, run_start + op.src_idx);
    } else {
      continue;
    }
    item.pos_sub = byte_offset_at(sub, op.sub_idx);
    item.pos_src = byte_offset_at(src, run_start + op.src_idx) - run_offset;
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace lintora::inline align

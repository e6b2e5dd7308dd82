/*
 * Normalises text by folding homophones to one representative character and dropping white space
 * and the quick-removal marks, then runs two passes over subtitle results. The high-precision pass
 * normalises the source once and, through a PrefixIndex built over it on first need, marks
 * unmatched subtitles whose normalised text occurs in it. The word pass gathers preset pairs and
 * then dictionary pairs, buckets them by the first character of the wrong word, and for each
 * matched result adds a replace difference and edits corrected_text where the subtitle holds the
 * wrong word and source_text holds the right one. Both passes walk only up to the shorter of
 * results and subs.
 */
#include "review/passes.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <map>
#include <unordered_map>

#include "align/char_classes.h"
#include "align/char_groups.h"
#include "encoding/unicode_props.h"
#include "encoding/utf8_append.h"
#include "review/text.h"

namespace lintora::inline review {

namespace {

// Keyed with std::less<> so that find can take a std::string_view without building a string; the
// "通用" entry is empty and serves as the fallback for unknown names.
const std::map<std::string, std::vector<WordPair>, std::less<>>& presets() {
  static const std::map<std::string, std::vector<WordPair>, std::less<>> table = {
      {"通用", {}},
      {"科技",
       {{"云计蒜", "云计算"}, {"算发", "算法"}, {"人工智恼", "人工智能"}, {"深度学洗", "深度学习"},
        {"硅骨", "硅谷"}, {"神经络网", "神经网络"}, {"大数剧", "大数据"}, {"数据怀", "数据化"}}},
      {"法律",
       {{"胜素", "诉讼"}, {"法贵", "法规"}, {"宪发", "宪法"}, {"判决树", "判决书"}, {"证据练", "证据链"},
        {"辩护状师", "辩护律师"}, {"合同高", "合同稿"}}},
      {"医疗",
       {{"患折", "患者"}, {"疾并", "疾病"}, {"诊端", "诊断"}, {"手束", "手术"}, {"复药", "服药"},
        {"医升", "医生"}, {"药方子", "药方"}}},
  };
  return table;
}

constexpr std::u32string_view kQuickPunct = U"，。！？；：、（）【】《》〈〉“”‘’…—·～,.;:!?()[]{}<>\"'";

// Each group's first character, in group order.
const std::vector<char32_t>& representatives() {
  static const std::vector<char32_t> reps = [] {
    std::vector<char32_t> out;
    for (const char8_t* g : align::homophone_groups()) {
      size_t i = 0;
      // Only the first character of each group string is read; i starts again at 0 for every
      // group.
      out.push_back(next_char(reinterpret_cast<const char*>(g), &i));
    }
    return out;
  }();
  return reps;
}

char32_t homophone_fold(char32_t c) {
  const uint8_t g = align::homophone_group(c);
  // Group 0 means the character is in no group and stays as it is; otherwise group g maps to
  // representatives()[g - 1], the first character of that group's string.
  return g == 0 ? c : representatives()[g - 1];
}

// The quick-operation marks, looked up in a table (norm_text asks for every character of a script).
const std::vector<bool>& quick_punct_table() {
  static const std::vector<bool> table = [] {
    // Sized for the Basic Multilingual Plane only; is_space_or_quick_punct checks c < 0x10000
    // before indexing, so a mark beyond it never counts.
    std::vector<bool> t(0x10000, false);
    for (char32_t c : kQuickPunct) t[c] = true;
    return t;
  }();
  return table;
}

// Where each character of a text begins, bucketed by its first six bytes: whether a text holds a
// needle is then a look at the few places that begin like it (one pass to build, none per miss).
class PrefixIndex {
 public:
  static constexpr size_t kKey = 6;

  // A counting sort into buckets: the first loop counts each bucket in start_[b + 1], the prefix
  // sum turns start_[b] into the first slot of bucket b, and the second loop drops each position
  // into its slot. For counts 2 and 1 in buckets 0 and 1, start_ begins 0, 2, 3, and bucket 1's
  // position sits in pos_[2]. A text shorter than six bytes leaves every bucket empty.
  explicit PrefixIndex(std::string_view text) : text_(text), start_(kBuckets + 1, 0) {
    if (text.size() < kKey) return;
    for (size_t at = 0; at + kKey <= text.size(); ++at)
      if (begins_char(at)) ++start_[bucket(text.data() + at) + 1];
    for (size_t b = 0; b < kBuckets; ++b) start_[b + 1] += start_[b];
    pos_.resize(start_[kBuckets]);
    // fill holds the next free slot of each bucket, starting from the bucket's first slot.
    std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
    for (size_t at = 0; at + kKey <= text.size(); ++at)
      if (begins_char(at)) pos_[fill[bucket(text.data() + at)]++] = static_cast<uint32_t>(at);
  }

  bool contains(std::string_view needle) const {
    // A needle under six bytes has no full key to bucket by, so it falls back to a plain search of
    // the text.
    if (needle.size() < kKey) return text_.find(needle) != std::string_view::npos;
    if (needle.size() > text_.size()) return false;
    const size_t b = bucket(needle.data());
    // Only positions that begin a character are in the buckets, so a match is found only where the
    // needle starts on a character boundary; positions that merely share the bucket are ruled out
    // by the full memcmp.
    for (uint32_t k = start_[b]; k < start_[b + 1]; ++k) {
      const size_t at = pos_[k];
      if (at + needle.size() <= text_.size() && std::memcmp(text_.data() + at, needle.data(), needle.size()) == 0)
        return true;
    }
    return false;
  }

 private:
  static constexpr size_t kBuckets = 1 << 16;
  static size_t bucket(const char* p) {
    uint64_t v = 0;
    std::memcpy(&v, p, kKey);
    // Multiplies the six key bytes by a fixed constant and keeps the top 16 bits, which always
    // fall inside the 1 << 16 buckets.
    return static_cast<size_t>((v * 0x9E3779B97F4A7C15ull) >> 48);
  }
  // True for any byte that is not a UTF-8 continuation byte (10xxxxxx).
  bool begins_char(size_t at) const { return (static_cast<unsigned char>(text_[at]) & 0xC0) != 0x80; }

  std::string_view text_;
  std::vector<uint32_t> start_;
  std::vector<uint32_t> pos_;
};

}  // namespace

const std::vector<WordPair>& preset_pairs(std::string_view preset) {
  auto it = presets().find(preset);
  // An unknown name gets the empty "通用" list, so a caller never sees a missing preset.
  return it == presets().end() ? presets().find("通用")->second : it->second;
}

std::vector<std::string> preset_names() { return {"通用", "科技", "法律", "医疗"}; }

bool is_space_or_quick_punct(char32_t c) {
  return is_white_space(c) || (c < 0x10000 && quick_punct_table()[c]);
}

std::string norm_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char32_t c = homophone_fold(next_char(text, &i));
    if (!is_space_or_quick_punct(c)) append_utf8(out, c);
  }
  return out;
}

size_t high_precision_pass(std::vector<SubtitleResult>& results, std::span<const Subtitle> subs, std::string_view source) {
  if (source.empty()) return 0;
  const std::string norm_src = norm_text(source);
  if (norm_src.empty()) return 0;
  std::optional<PrefixIndex> index;  // built on the first unmatched line
  size_t changed = 0;
  for (size_t i = 0; i < results.size() && i < subs.size(); ++i) {
    SubtitleResult& r = results[i];
    if (r.matched) continue;
    std::string norm_sub = norm_text(subs[i].text);
    if (norm_sub.empty()) continue;
    // Built only once an unmatched line with non-empty normalised text is met, so a run where
    // every line is matched or empty never pays for the index.
    if (!index) index.emplace(norm_src);
    if (!index->contains(norm_sub)) continue;
    r.matched = true;
    r.confidence = kHighPrecisionConfidence;
    // source_text takes the subtitle's normalised form, which is the stretch of the normalised
    // source it was found as.
    r.source_text = std::move(norm_sub);
    // Nothing to correct: the subtitle is written as it stands, never as its folded form.
    r.corrected_text = subs[i].text;
    r.diffs.clear();
    r.note = kHighPrecisionNote;
    ++changed;
  }
  return changed;
}

size_t word_pass(std::vector<SubtitleResult>& results, std::span<const Subtitle> subs, std::string_view preset,
                 std::span<const WordPair> dict) {
  struct Pair {
    const std::string* wrong;
    const std::string* right;
    const char* hint;
  };
  // The pairs point into the static preset table and into dict, which must outlive this call;
  // pairs with an empty side are dropped, since an empty wrong word would be found at position 0
  // of every line.
  std::vector<Pair> pairs;
  for (const auto& [w, r] : preset_pairs(preset))
    if (!w.empty() && !r.empty()) pairs.push_back({&w, &r, "预设易错词"});
  for (const auto& [w, r] : dict)
    if (!w.empty() && !r.empty()) pairs.push_back({&w, &r, "自定义易错词"});
  if (pairs.empty()) return 0;
  // The pairs by the first character of their wrong word, so that a line is tried only against the
  // pairs that can stand in it (a dictionary holds up to 500 of them).
  std::unordered_map<std::string_view, std::vector<uint32_t>> by_first;
  for (uint32_t k = 0; k < pairs.size(); ++k) {
    size_t len = 0;
    next_char(*pairs[k].wrong, &len);
    // The key is the wrong word's first character as bytes, viewed inside the pair's own string.
    by_first[std::string_view(*pairs[k].wrong).substr(0, len)].push_back(k);
  }
  std::vector<uint32_t> candidates;
  size_t changed = 0;
  for (size_t i = 0; i < results.size() && i < subs.size(); ++i) {
    SubtitleResult& r = results[i];
    if (!r.matched) continue;
    const std::string& sub_text = subs[i].text;
    candidates.clear();
    for (size_t at = 0; at < sub_text.size();) {
      const size_t from = at;
      next_char(sub_text, &at);
      auto it = by_first.find(std::string_view(sub_text).substr(from, at - from));
      if (it != by_first.end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
    }
    if (candidates.empty()) continue;
    // Sorting by pair index puts presets before the dictionary in table order, and unique drops a
    // pair gathered once per occurrence of its first character in the line.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    bool hit = false;
    for (uint32_t k : candidates) {
      const Pair& p = pairs[k];
      // Byte positions: the first occurrence in UTF-8 is the first occurrence by characters.
      const size_t at = sub_text.find(*p.wrong);
      if (at == std::string::npos) continue;
      const size_t src_at = r.source_text.find(*p.right);
      if (src_at == std::string::npos) continue;
      DiffItem d;
      d.diff_type = "replace";
      d.sub_char = *p.wrong;
      d.src_char = *p.right;
      d.pos_sub = at;
      d.pos_src = src_at;
      d.hint = p.hint;
      r.diffs.push_back(std::move(d));
      // corrected_text may differ from the subtitle after the punctuation policy or an earlier
      // pair, so the wrong word is looked up again there and left alone when absent; the
      // difference is listed either way.
      const size_t c = r.corrected_text.find(*p.wrong);
      if (c != std::string::npos) r.corrected_text.replace(c, p.wrong->size(), *p.right);
      hit = true;
    }
    // A result counts once however many pairs hit it.
    if (hit) ++changed;
  }
  return changed;
}

}  // namespace lintora::inline review

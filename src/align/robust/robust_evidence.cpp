// Difference kinds, number values and the evidence-based confidence of the robust locating mode.
#include "align/robust/robust_evidence.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "align/char_classes.h"
#include "align/robust/robust_chars.h"
#include "align/robust/robust_costs.h"

namespace lintora::inline align {

namespace {

// What a recogniser's difference costs the confidence of a firmly placed line, per kind: sounds
// and hesitations are its everyday errors, a different character or a dropped one less so, and a
// character that the script does not hold at all the least likely.
constexpr double kWeightSound = 0.1;
constexpr double kWeightLookAlike = 0.15;
constexpr double kWeightFiller = 0.1;
constexpr double kWeightDropped = 0.25;
constexpr double kWeightOther = 0.35;
constexpr double kWeightExtra = 0.5;
// A firmly placed line still has to share this much with its run: most of its characters equal or
// alike in sound or shape, and at least a third of them equal unless nearly all are alike (a line
// of homophones is misheard, not reworded). A rewording shares neither.
constexpr double kMinEqualShare = 1.0 / 3.0;
constexpr double kMinAlikeShare = 0.6;
constexpr double kMostlyAlikeShare = 0.8;

// A reading with the pairs recognisers confuse merged: zh/z, ch/c, sh/s, n/l, an(g), en(g), in(g).
std::string loosen(std::string_view reading) {
  std::string r(reading);
  if (r.size() > 2 && (r.compare(0, 2, "zh") == 0 || r.compare(0, 2, "ch") == 0 || r.compare(0, 2, "sh") == 0)) {
    r.erase(1, 1);
  } else if (r.size() > 1 && r[0] == 'n' && r[1] != 'g') {
    r[0] = 'l';
  }
  for (const char* end : {"ang", "eng", "ing"}) {
    if (r.size() >= 3 && r.compare(r.size() - 3, 3, end) == 0) {
      r.pop_back();
      break;
    }
  }
  return r;
}

const std::vector<std::string>& loose_readings() {
  static const std::vector<std::string> table = [] {
    std::vector<std::string> t;
    for (std::uint16_t r = 0;; ++r) {
      const std::string_view text = pinyin_reading_text(r);
      if (text.empty()) break;
      t.push_back(loosen(text));
    }
    return t;
  }();
  return table;
}

int digit_of(char32_t c) {
  c = width_fold(c);
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  switch (c) {
    case U'零': case U'〇': return 0;
    case U'一': case U'壹': return 1;
    case U'二': case U'两': case U'兩': case U'贰': case U'貳': return 2;
    case U'三': case U'叁': case U'參': return 3;
    case U'四': case U'肆': return 4;
    case U'五': case U'伍': return 5;
    case U'六': case U'陆': case U'陸': return 6;
    case U'七': case U'柒': return 7;
    case U'八': case U'捌': return 8;
    case U'九': case U'玖': return 9;
    default: return -1;
  }
}

std::uint64_t unit_of(char32_t c) {
  switch (c) {
    case U'十': case U'拾': return 10;
    case U'百': case U'佰': return 100;
    case U'千': case U'仟': return 1000;
    case U'万': case U'萬': return 10000;
    case U'亿': case U'億': return 100000000;
    default: return 0;
  }
}

bool is_point(char32_t c) { return c == U'.' || c == U'点' || c == U'點'; }

bool is_percent_sign(char32_t c) { return width_fold(c) == U'%'; }

bool is_number_char(char32_t c) { return digit_of(c) >= 0 || unit_of(c) != 0 || is_point(c) || is_percent_sign(c); }

constexpr std::u32string_view kPercentWords = U"百分之";

// The integer part of a number: digit by digit without units, otherwise by its units.
std::optional<std::string> integer_value(std::u32string_view t) {
  if (t.empty()) return std::nullopt;
  bool units = false;
  for (char32_t c : t) {
    if (unit_of(c) != 0) units = true;
    else if (digit_of(c) < 0) return std::nullopt;
  }
  if (!units) {
    std::string digits;
    for (char32_t c : t) digits.push_back(static_cast<char>('0' + digit_of(c)));
    // Leading zeros tell nothing about the value of a count, but "零" alone stays "0".
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string("0") : digits.substr(first);
  }
  // 三千零五十 = 3050, 十二 = 12, 两万三 is read as 23000 only with its unit; a digit run before a
  // unit ("3千") counts as its value.
  std::uint64_t total = 0, section = 0, number = 0;
  bool have_number = false;
  for (char32_t c : t) {
    const int d = digit_of(c);
    if (d >= 0) {
      number = number * 10 + static_cast<std::uint64_t>(d);
      have_number = true;
      continue;
    }
    const std::uint64_t u = unit_of(c);
    if (u >= 10000) {
      section += number;
      total += (section == 0 ? 1 : section) * u;
      section = 0;
    } else {
      section += (have_number ? number : 1) * u;
    }
    number = 0;
    have_number = false;
  }
  return std::to_string(total + section + number);
}

}  // namespace

bool near_homophone(char32_t a, char32_t b) {
  if (a == b) return false;
  const auto& loose = loose_readings();
  auto readings = [](char32_t c) {
    auto r = pinyin_readings(c);
    return r.empty() ? pinyin_readings(simplified_form(c)) : r;
  };
  for (std::uint16_t x : readings(a))
    for (std::uint16_t y : readings(b))
      if (x < loose.size() && y < loose.size() && loose[x] == loose[y]) return true;
  return false;
}

bool is_filler(char32_t c) {
  static constexpr std::u32string_view kFillers = U"嗯啊呃哦噢唉哎诶欸呀吧呢嘛啦哈额恩唔";
  return kFillers.find(simplified_form(c)) != std::u32string_view::npos;
}

std::optional<std::string> number_value(std::u32string_view text) {
  while (!text.empty() && is_point(text.back())) text.remove_suffix(1);
  // A share: 百分之五 and 5% are both "5%".
  if (text.substr(0, kPercentWords.size()) == kPercentWords) {
    auto v = number_value(text.substr(kPercentWords.size()));
    return v ? std::optional<std::string>(*v + "%") : std::nullopt;
  }
  if (!text.empty() && is_percent_sign(text.back())) {
    auto v = number_value(text.substr(0, text.size() - 1));
    return v ? std::optional<std::string>(*v + "%") : std::nullopt;
  }
  std::size_t point = std::u32string_view::npos;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (!is_point(text[k])) continue;
    if (point != std::u32string_view::npos) return std::nullopt;
    point = k;
  }
  auto whole = integer_value(text.substr(0, std::min(point, text.size())));
  if (!whole) return std::nullopt;
  if (point == std::u32string_view::npos) return whole;
  std::string fraction;
  for (char32_t c : text.substr(point + 1)) {
    const int d = digit_of(c);
    if (d < 0) return std::nullopt;
    fraction.push_back(static_cast<char>('0' + d));
  }
  return *whole + "." + fraction;
}

PairKind classify_pair(char32_t sub, char32_t src) {
  if (sub == src || robust_key(sub) == robust_key(src)) return PairKind::kEqual;
  if (is_robust_punct(sub) && is_robust_punct(src)) return PairKind::kEqual;
  if (robust_homophone(sub, src)) return PairKind::kHomophone;
  const char32_t a = simplified_form(sub), b = simplified_form(src);
  if (robust_homophone(a, b)) return PairKind::kHomophone;
  if (near_homophone(a, b)) return PairKind::kNearHomophone;
  if (is_similar_shape(sub, src) || is_similar_shape(a, b)) return PairKind::kLookAlike;
  return PairKind::kOther;
}

LineEvidence weigh_differences(std::span<const AlignOp> ops) {
  LineEvidence ev;
  const std::size_t n = ops.size();
  // Most lines differ from their run in punctuation at most: nothing to weigh.
  const char32_t* keys = robust_key_table();
  bool plain = true;
  for (const AlignOp& op : ops) {
    if (op.sub_ch != kNoChar && op.src_ch != kNoChar) {
      plain = robust_key(op.sub_ch, keys) == robust_key(op.src_ch, keys);
    } else {
      plain = is_robust_punct(op.sub_ch != kNoChar ? op.sub_ch : op.src_ch);
    }
    if (!plain) break;
    if (op.sub_ch != kNoChar && !is_robust_punct(op.sub_ch)) ++ev.content, ++ev.equal;
  }
  if (plain) return ev;
  ev = LineEvidence{};
  std::vector<bool> by_value(n, false);
  // The script's 分 and 之 of 百分之 belong to the number after them.
  std::vector<bool> percent_word(n, false);
  for (std::size_t k = 0; k < n; ++k) {
    if (ops[k].src_ch != U'百') continue;
    std::size_t at = k, matched = 0;
    for (; at < n && matched < kPercentWords.size(); ++at) {
      if (ops[at].src_ch == kNoChar) continue;
      if (ops[at].src_ch != kPercentWords[matched]) break;
      ++matched;
    }
    if (matched == kPercentWords.size()) std::fill(percent_word.begin() + k, percent_word.begin() + at, true);
  }
  // Runs of ops made only of number characters (on the sides that hold one) are compared by value.
  for (std::size_t k = 0; k < n;) {
    auto numeric = [&](std::size_t x) {
      const AlignOp& op = ops[x];
      return (op.sub_ch == kNoChar || is_number_char(op.sub_ch)) &&
             (op.src_ch == kNoChar || is_number_char(op.src_ch) || percent_word[x]);
    };
    if (!numeric(k)) {
      ++k;
      continue;
    }
    std::size_t e = k;
    std::u32string sub, src;
    while (e < n && numeric(e)) {
      if (ops[e].sub_ch != kNoChar) sub.push_back(ops[e].sub_ch);
      if (ops[e].src_ch != kNoChar) src.push_back(ops[e].src_ch);
      ++e;
    }
    const auto a = number_value(sub), b = number_value(src);
    if (a && b && *a == *b) std::fill(by_value.begin() + k, by_value.begin() + e, true);
    k = e;
  }
  // A Latin-letter word of the script: the line wrote it as characters of its sound (letters paired
  // with other characters), or dropped it whole, which is one difference priced as the tables price it.
  const bool any_latin =
      std::any_of(ops.begin(), ops.end(), [](const AlignOp& op) { return op.src_ch != kNoChar && is_latin_letter(op.src_ch); });
  std::vector<double> word_skip(any_latin ? n : 0, 1.0);
  std::vector<bool> word_start(any_latin ? n : 0, false), word_said(any_latin ? n : 0, false);
  for (std::size_t k = 0; any_latin && k < n;) {
    if (ops[k].src_ch == kNoChar || !is_latin_letter(ops[k].src_ch)) {
      ++k;
      continue;
    }
    std::size_t e = k, letters = 0;
    bool said = false;
    for (; e < n && (ops[e].src_ch == kNoChar || is_latin_letter(ops[e].src_ch)); ++e) {
      if (ops[e].src_ch == kNoChar) continue;
      ++letters;
      said = said || ops[e].sub_ch != kNoChar;
    }
    while (e > k && ops[e - 1].src_ch == kNoChar) --e;  // the line's own characters after the word are its own
    std::vector<char32_t> chars;
    for (std::size_t x = k; x < e; ++x)
      if (ops[x].src_ch != kNoChar) chars.push_back(ops[x].src_ch);
    std::vector<double> shares(chars.size(), 1.0);
    share_latin_word_skips(chars.data(), chars.size(), shares.data());
    for (std::size_t x = k, c = 0; x < e; ++x) {
      if (ops[x].src_ch == kNoChar) continue;
      word_skip[x] = shares[c++];
      word_said[x] = said;
    }
    word_start[k] = letters > 0;
    k = e;
  }
  for (std::size_t k = 0; k < n; ++k) {
    const AlignOp& op = ops[k];
    const bool has_sub = op.sub_ch != kNoChar, has_src = op.src_ch != kNoChar;
    if (any_latin && has_src && is_latin_letter(op.src_ch)) {
      if (has_sub) {
        ev.cost += robust_pair_cost(op.sub_ch, op.src_ch);
        const bool letter = is_latin_letter(op.sub_ch);
        if (!is_robust_punct(op.sub_ch)) ++ev.content;
        if (robust_key(op.sub_ch) == robust_key(op.src_ch)) ++ev.equal;
        else if (letter || is_robust_punct(op.sub_ch)) ++ev.other;
        else ++ev.transliterated;
      } else {
        ev.cost += word_skip[k];
        if (word_start[k] && !word_said[k]) ++ev.dropped;
      }
      continue;
    }
    const bool sub_content = has_sub && !is_robust_punct(op.sub_ch);
    if (sub_content) ++ev.content;
    if (by_value[k]) {
      if (sub_content) ++ev.equal;
      continue;
    }
    if (has_sub && has_src && robust_key(op.sub_ch, keys) == robust_key(op.src_ch, keys)) {
      ev.equal += sub_content ? 1 : 0;  // costs nothing
      continue;
    }
    if (has_sub && has_src) {
      ev.cost += robust_pair_cost(op.sub_ch, op.src_ch);
      switch (classify_pair(op.sub_ch, op.src_ch)) {
        case PairKind::kEqual: ev.equal += sub_content ? 1 : 0; break;
        case PairKind::kHomophone:
        case PairKind::kNearHomophone: ++ev.sound; break;
        case PairKind::kLookAlike: ++ev.look_alike; break;
        case PairKind::kOther: ++ev.other; break;
      }
    } else if (has_sub) {
      ev.cost += robust_skip_cost(op.sub_ch);
      if (!sub_content) continue;
      if (is_filler(op.sub_ch)) ++ev.fillers;
      else ++ev.extra;
    } else if (has_src) {
      ev.cost += robust_skip_cost(op.src_ch);
      if (!is_robust_punct(op.src_ch)) ++ev.dropped;
    }
  }
  return ev;
}

bool recogniser_like(const LineEvidence& ev) {
  const double n = static_cast<double>(std::max<std::size_t>(1, ev.content));
  const double alike = static_cast<double>(ev.equal + ev.sound + ev.look_alike + ev.transliterated);
  const double equal = static_cast<double>(ev.equal);
  return alike >= kMinAlikeShare * n && ev.equal >= 1 && (equal >= kMinEqualShare * n || alike >= kMostlyAlikeShare * n);
}

double evidence_confidence(const LineEvidence& ev, bool firmly_placed) {
  const double n = static_cast<double>(std::max<std::size_t>(1, ev.content));
  const double plain = 1.0 - ev.cost / n;
  double conf = plain;
  if (firmly_placed && recogniser_like(ev)) {
    const double weighed = kWeightSound * static_cast<double>(ev.sound + ev.transliterated) +
                           kWeightLookAlike * static_cast<double>(ev.look_alike) +
                           kWeightFiller * static_cast<double>(ev.fillers) +
                           kWeightDropped * static_cast<double>(ev.dropped) +
                           kWeightOther * static_cast<double>(ev.other) + kWeightExtra * static_cast<double>(ev.extra);
    conf = std::max(conf, 1.0 - weighed / n);
  }
  return std::clamp(conf, 0.0, 1.0);
}

}  // namespace lintora::inline align

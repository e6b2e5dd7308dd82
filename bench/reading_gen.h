// Deterministic synthetic recordings: a Chinese script and the subtitles a speech recogniser would make
// of someone reading it, with ad-libs, skipped paragraphs, dropped, added and same-reading characters.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "align/robust/robust_chars.h"
#include "align/utf8.h"
#include "core/records.h"

namespace lintora::bench {

// Common hanzi, most frequent first (duplicates are dropped).
inline constexpr char32_t kCommonHanzi[] =
    U"的一是不了在人有我他这个们中来上大为和国地到以说时要就出会可也你对生能而子那得于着下自之年过发后作里用道"
    U"行所然家种事成方多经么去法学如都同现当没动面起看定天分还进好小部其些主样理心她本前开但因只从想实日军者意无"
    U"力它与长把机十民第公此已工使情明性知全三又关点正业外将两高间由问很最重并物手应战向头文体政美相见被利什二等"
    U"产或新己制身果加西斯月话合回特代内信表化老给世位次度门任常先海通教儿原东声提立及比员解水名真论处走义各入几"
    U"口认条平系气题活尔更别打女变四神总何电数安少报才结反受目太量再感建务做接必场件计管期市直德资命山金指克许统"
    U"区保至队形社便空决治展马科司五基眼书非则听白却界达光放强即像难且权思王象完设式色路记南品住告类求据程北边死"
    U"张该交规万取拉格望觉术领共确传师观清今切院让识候带导争运笑飞风步改收根干造言联持组每济车亲极林服快办议往元"
    U"英士证近失转夫令准布始怎呢存未远叫台单影具罗字爱击流备兵连调深商算质团集百需价花党华城石级整府离况亚请技际"
    U"约示复病息究线似官火断精满支视消越器容照须九增研写称企八功吗包片史委乎查轻易早曾除农找装广显吧阿李标谈吃图"
    U"念六引历首医局突专费号尽另周较注语仅考落青随选列武红响虽推势参希古众构房半节土投某案黑维革划敌致陈律足态护"
    U"七兴派孩验责营星够章音跟志底站严巴例防族供效续施留讲型料终答紧黄绝奇察母京段依批群项故按河米围江织害斗双境"
    U"客纪采举杀攻父苏密低朝友诉止细愿千值仍男钱破网热助倒育属坐帝限船脸职速刻乐否刚威毛状率甚独球般普怕弹校苦创"
    U"假久错承印晚兰试股拿脑预谁益阳若哪微尼继送急血惊伤素药适波夜省初喜卫源食险待述陆习置居劳财环排福纳欢雷警获"
    U"模充负云停木游龙树疑层冷洲冲射略范竟句室异激汉村哈策演简卡罪判担州静退既衣您宗积余痛检差富灵协角占配征修皮"
    U"挥胜降阶审沉坚善妈刘读啊超免压银买皇养伊怀执副乱抗犯追帮宣佛岁航优怪香著田铁控税左右份穿艺背阵草脚概恶块顿"
    U"敢守酒岛托央户烈洋哥索胡款靠评版宝座释景顾弟登货互付伯慢欧换闻危忙核暗姐介坏讨丽良序升监临亮露永呼味野架域"
    U"沙掉括舰鱼杂误湾吉减编楚肯测败屋跑梦散温困剑渐封救贵枪缺楼县尚毫移娘朋画班智亦耳恩短掌恐遗固席松秘谢鲁遇康"
    U"虑幸均销钟诗藏赶剧票损忽巨炮旧端探湖录叶春乡附吸予礼港雨呀板庭妇归睛饭额含顺输摇招婚脱补谓督毒油疗旅泽材灭"
    U"逐莫笔亡鲜词圣择寻厂睡博勒烟授诺伦岸奥唐卖俄炸载洛健堂旁宫喝借君禁阴园谋宋避抓荣姑孙逃牙束跳顶玉镇雪午练迫"
    U"爷篇肉嘴馆遍凡础洞卷坦牛宁纸诸训私庄祖丝翻暴森塔默握戏隐熟骨访弱蒙歌店鬼软典欲萨伙遭盘爸扩盖弄雄稳忘亿刺拥"
    U"徒姆杨齐赛趣曲刀床迎冰虚玩析窗醒妻透购替塞努休虎扬途侵刑绿兄迅套贸毕唯谷轮库迹尤竞街促延震弃甲伟麻川申缓潜"
    U"闪售灯针哲络抵朱埃抱鼓植纯夏忍页杰筑折郑贝尊吴秀混臣雅振染盛怒舞圆搞狂措姓残秋培迷诚宽宇猛摆梅毁伸摩盟末乃"
    U"悲拍丁赵净惜扫侧辛祝渡尝弯迁暂蓝侯匹喊抢旦铜芬挺咱乘遥堡赞泰崇坡夺摸磨";

// A tiny deterministic generator (the standard distributions differ between libraries).
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  std::uint64_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return s_;
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  std::size_t between(std::size_t lo, std::size_t hi) { return lo + below(hi - lo + 1); }
  bool chance(double p) { return static_cast<double>(next() % 1000000) < p * 1000000.0; }

 private:
  std::uint64_t s_;
};

struct ReadingParams {
  std::uint64_t seed = 20261215;
  std::size_t script_chars = 40000;   // characters of the script, punctuation included
  std::size_t max_subtitles = 2000;   // the reading stops after this many subtitles
  double skip_paragraph = 0.04;       // a whole paragraph is not read
  double skip_sentence = 0.02;        // one sentence is not read
  double ad_lib = 0.04;               // an unscripted line before a subtitle
  double char_error = 0.04;           // a recognition error per read character
};

// One subtitle of the recording and what it was read from.
struct ReadLine {
  Subtitle subtitle;
  bool ad_lib = false;
  std::size_t src_begin = 0, src_end = 0;  // byte range of the script it was read from (not for ad-libs)
  std::string truth;                       // the script's characters of that range, punctuation included
  int errors = 0;                          // recognition errors injected into the line
};

struct Recording {
  std::string script;
  std::vector<ReadLine> lines;
  std::size_t skipped_paragraphs = 0;
  std::size_t skipped_chars = 0;
};

namespace detail {

inline std::u32string common_chars() {
  std::u32string out;
  std::unordered_set<char32_t> seen;
  for (char32_t c : std::u32string_view(kCommonHanzi))
    if (seen.insert(c).second) out.push_back(c);
  return out;
}

// Zipf-like choice of a rank below n.
inline std::size_t zipf(Rng& rng, std::size_t n) {
  // rank = n^u − 1 spreads the choices like 1/r.
  double u = static_cast<double>(rng.below(1000000)) / 1000000.0;
  double r = std::pow(static_cast<double>(n) + 1.0, u) - 1.0;
  return std::min(n - 1, static_cast<std::size_t>(r));
}

inline std::vector<std::u32string> vocabulary(Rng& rng, const std::u32string& chars, std::size_t count) {
  std::vector<std::u32string> words;
  for (std::size_t k = 0; k < count; ++k) {
    std::size_t len = rng.chance(0.3) ? 1 : rng.chance(0.7) ? 2 : rng.chance(0.6) ? 3 : 4;
    std::u32string w;
    for (std::size_t c = 0; c < len; ++c) w.push_back(chars[zipf(rng, chars.size())]);
    words.push_back(w);
  }
  return words;
}

inline std::u32string phrase(Rng& rng, const std::vector<std::u32string>& words, std::size_t min_len) {
  std::u32string out;
  while (out.size() < min_len) out += words[zipf(rng, words.size())];
  return out;
}

// A character that a recogniser might write for c: another character with one of its readings.
inline char32_t same_reading(Rng& rng, char32_t c) {
  auto ids = pinyin_readings(c);
  if (ids.empty()) return c;
  auto chars = pinyin_reading_chars(ids[rng.below(ids.size())]);
  if (chars.size() < 2) return c;
  for (int tries = 0; tries < 8; ++tries) {
    char32_t d = chars[rng.below(chars.size())];
    if (d != c) return d;
  }
  return c;
}

inline std::string utf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) append_utf8(out, c);
  return out;
}

}  // namespace detail

// The script: paragraphs of sentences of clauses, with Chinese punctuation and line breaks.
inline Recording make_recording(const ReadingParams& p) {
  using namespace detail;
  Rng rng(p.seed);
  const std::u32string chars = common_chars();
  const std::vector<std::u32string> words = vocabulary(rng, chars, 5000);

  // Clauses of the script with their byte ranges; a clause is what one subtitle line reads.
  struct Clause {
    std::size_t begin, end, paragraph, sentence;
    std::u32string text;
  };
  std::vector<Clause> clauses;
  std::string script;
  std::size_t chars_out = 0, paragraph = 0, sentence = 0;
  while (chars_out < p.script_chars) {
    const std::size_t sentences = rng.between(2, 7);
    for (std::size_t s = 0; s < sentences; ++s, ++sentence) {
      const std::size_t parts = rng.between(1, 4);
      for (std::size_t k = 0; k < parts; ++k) {
        std::u32string text = phrase(rng, words, rng.between(8, 22));
        const bool quoted = rng.chance(0.03);
        if (quoted) script += "“";
        const std::size_t begin = script.size();
        script += utf8(text);
        clauses.push_back({begin, script.size(), paragraph, sentence, text});
        chars_out += text.size();
        if (quoted) script += "”";
        if (k + 1 < parts) script += rng.chance(0.1) ? "、" : rng.chance(0.05) ? "：" : "，";
      }
      script += rng.chance(0.1) ? "？" : rng.chance(0.05) ? "！" : "。";
      chars_out += parts;
    }
    script += "\n";
    ++paragraph;
  }

  Recording rec;
  rec.script = script;

  // What is read: the clauses, less skipped paragraphs and sentences.
  std::vector<const Clause*> read;
  std::size_t skip_par = static_cast<std::size_t>(-1), skip_sen = static_cast<std::size_t>(-1);
  std::size_t last_par = static_cast<std::size_t>(-1), last_sen = static_cast<std::size_t>(-1);
  for (const Clause& c : clauses) {
    if (c.paragraph != last_par) {
      last_par = c.paragraph;
      if (c.paragraph > 0 && rng.chance(p.skip_paragraph)) {
        skip_par = c.paragraph;
        ++rec.skipped_paragraphs;
      }
    }
    if (c.sentence != last_sen) {
      last_sen = c.sentence;
      if (rng.chance(p.skip_sentence)) skip_sen = c.sentence;
    }
    if (c.paragraph == skip_par || c.sentence == skip_sen) {
      rec.skipped_chars += c.text.size();
      continue;
    }
    read.push_back(&c);
  }

  std::uint32_t index = 1;
  std::uint64_t t = 0;
  auto add = [&](ReadLine line, const std::u32string& heard) {
    // Long lines come out as two lines of one subtitle, as an editor's line breaking does.
    std::string text = utf8(heard);
    if (heard.size() > 14 && rng.chance(0.3)) {
      const std::size_t cut = heard.size() / 2;
      text = utf8(std::u32string_view(heard).substr(0, cut)) + "\n" + utf8(std::u32string_view(heard).substr(cut));
    }
    line.subtitle.text = text;
    line.subtitle.index = index++;
    line.subtitle.start_ms = t;
    t += 300 * (1 + heard.size() / 3);
    line.subtitle.end_ms = t;
    t += 200;
    rec.lines.push_back(std::move(line));
  };
  // The recogniser's hearing of a read stretch: same-reading characters, unrelated characters,
  // dropped and added characters.
  auto hear = [&](std::u32string_view said, int& errors) {
    std::u32string heard;
    for (char32_t ch : said) {
      if (!rng.chance(p.char_error)) {
        heard.push_back(ch);
        continue;
      }
      ++errors;
      const std::size_t kind = rng.below(100);
      if (kind < 50) {
        const char32_t d = same_reading(rng, ch);
        if (d == ch) --errors;
        heard.push_back(d);
      } else if (kind < 70) {
        const char32_t d = chars[zipf(rng, chars.size())];
        if (d == ch) --errors;
        heard.push_back(d);
      } else if (kind < 85) {
        // dropped
      } else {
        heard.push_back(ch);
        heard.push_back(chars[zipf(rng, chars.size())]);
      }
    }
    return heard;
  };
  auto extra = [&](std::u32string heard) {
    ReadLine ad;
    ad.ad_lib = true;
    add(std::move(ad), heard);
  };
  static const char32_t* const kFillers[] = {U"嗯", U"对", U"好的", U"那么", U"我们来看", U"大家注意"};

  // 3-byte characters only (the script is all hanzi and CJK marks), so a character offset k of a
  // clause is byte begin + 3k.
  for (std::size_t r = 0; r < read.size() && rec.lines.size() < p.max_subtitles; ++r) {
    const Clause& c = *read[r];
    if (rng.chance(p.ad_lib)) {
      const std::size_t kind = rng.below(4);
      if (kind < 2) {
        extra(phrase(rng, words, rng.between(5, 14)));  // a remark of one's own
      } else if (kind == 2) {
        extra(kFillers[rng.below(std::size(kFillers))]);
      } else {
        // a paraphrase of what comes next: about half of its characters changed
        std::u32string para = c.text;
        for (char32_t& ch : para)
          if (rng.chance(0.5)) ch = chars[zipf(rng, chars.size())];
        extra(para);
      }
    }
    ReadLine line;
    std::u32string said = c.text;
    line.src_begin = c.begin;
    line.src_end = c.end;
    if (c.text.size() < 8 && r + 1 < read.size() && read[r + 1]->sentence == c.sentence && rng.chance(0.3)) {
      // a short clause said in one breath with the next: the line spans the punctuation
      const Clause& next = *read[++r];
      said += next.text;
      line.src_end = next.end;
    } else if (c.text.size() > 14 && rng.chance(0.3)) {
      // a pause inside the clause: two lines, cut where the script has no punctuation
      const std::size_t cut = rng.between(5, c.text.size() - 5);
      ReadLine first;
      first.src_begin = c.begin;
      first.src_end = c.begin + 3 * cut;
      first.truth = script.substr(first.src_begin, first.src_end - first.src_begin);
      const std::u32string heard = hear(std::u32string_view(c.text).substr(0, cut), first.errors);
      add(std::move(first), heard);
      said = c.text.substr(cut);
      line.src_begin = c.begin + 3 * cut;
    }
    line.truth = script.substr(line.src_begin, line.src_end - line.src_begin);
    const std::u32string heard = hear(said, line.errors);
    const bool stumble = rng.chance(0.01) && said.size() > 6;
    add(std::move(line), heard);
    if (stumble) extra(said.substr(0, said.size() / 2));  // the start said once more
  }
  return rec;
}

}  // namespace lintora::bench

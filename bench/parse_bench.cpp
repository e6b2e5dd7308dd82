// Throughput of subtitle reading (a 100,000-cue SRT) and of gb18030 decoding (10 MB of GBK text).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "encoding/decode_text.h"
#include "srt/subtitle_parser.h"
#include "srt/subtitle_writer.h"

namespace {

constexpr int kCues = 100'000;

std::string make_srt() {
  static const char* lines[] = {"今天我们来聊一聊字幕校对这件事", "这是第二行，带有标点符号。", "Speech recognition 识别结果"};
  std::string srt;
  char timing[64];
  for (int k = 0; k < kCues; ++k) {
    // The last cue starts at 99,999 × 800 = 79,999,200 ms, about 22.2 hours, so the hour field
    // keeps two digits. For example, k = 5 gives 00:00:04,000 --> 00:00:04,600.
    const long long start = k * 800LL, end = start + 600;  // stays inside 24 hours
    std::snprintf(timing, sizeof timing, "%02lld:%02lld:%02lld,%03lld --> %02lld:%02lld:%02lld,%03lld\n",
                  start / 3600000, start / 60000 % 60, start / 1000 % 60, start % 1000, end / 3600000,
                  end / 60000 % 60, end / 1000 % 60, end % 1000);
    srt += std::to_string(k + 1) + "\n" + timing + lines[k % 3] + "\n";
    // Every fourth cue (k % 4 == 0) gets a second text line, which is 25,000 of the 100,000.
    if (k % 4 == 0) srt += std::string(lines[(k + 1) % 3]) + "\n";
    srt += "\n";
  }
  return srt;
}

// About 10 MB of GB2312 characters in lines of 40, with ASCII punctuation and digits mixed in.
std::string make_gbk() {
  std::string gbk;
  gbk.reserve(10'500'000);
  // The trail byte steps through 0xA1–0xFE; then the lead byte advances, wrapping from 0xD7 back
  // to 0xB0.
  unsigned lead = 0xB0, trail = 0xA1;
  int column = 0;
  // The loop ends once 10,000,000 bytes are reached; the 10.5 MB reserve leaves room for the last
  // pair and line ending.
  while (gbk.size() < 10'000'000) {
    gbk.push_back(static_cast<char>(lead));
    gbk.push_back(static_cast<char>(trail));
    if (++trail > 0xFE) {
      trail = 0xA1;
      if (++lead > 0xD7) lead = 0xB0;
    }
    // After every 40 two-byte characters, an ASCII tail ending in CRLF is appended.
    if (++column == 40) {
      gbk += " 12, ok.\r\n";
      column = 0;
    }
  }
  return gbk;
}

void BM_ParseSrt(benchmark::State& state) {
  const std::string srt = make_srt();
  size_t cues = 0;
  for (auto _ : state) {
    lintora::ParseResult r = lintora::parse_subtitle_bytes(srt);
    cues = r.subtitles.size();
    benchmark::DoNotOptimize(r);
  }
  // Checks the cue count of the last iteration; any count other than kCues marks the whole run as
  // failed.
  if (cues != kCues) state.SkipWithError("wrong number of cues");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * srt.size()));
  // kIsIterationInvariantRate multiplies by the iteration count and divides by elapsed time, which
  // gives cues parsed per second.
  state.counters["cues/s"] = benchmark::Counter(static_cast<double>(cues), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["file_MB"] = static_cast<double>(srt.size()) / 1e6;
}
BENCHMARK(BM_ParseSrt)->Unit(benchmark::kMillisecond);

void BM_DecodeGbk(benchmark::State& state) {
  const std::string gbk = make_gbk();
  for (auto _ : state) {
    lintora::DecodedText d = lintora::decode_text(gbk);
    // Checked in every iteration, so a change in the detected encoding fails the benchmark and
    // keeps its timing from counting.
    if (d.label != "GBK/GB18030") state.SkipWithError("unexpected label");
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gbk.size()));
  state.counters["file_MB"] = static_cast<double>(gbk.size()) / 1e6;
}
BENCHMARK(BM_DecodeGbk)->Unit(benchmark::kMillisecond);

void BM_WriteSrt(benchmark::State& state) {
  // Parsing happens once, outside the timed loop, so only write_subtitles is measured.
  const std::vector<lintora::Subtitle> subs = lintora::parse_subtitle_bytes(make_srt()).subtitles;
  for (auto _ : state) benchmark::DoNotOptimize(lintora::write_subtitles(subs, "SRT"));
  state.counters["cues/s"] =
      benchmark::Counter(static_cast<double>(subs.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WriteSrt)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

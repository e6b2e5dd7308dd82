// Peaks, silence, the media check and the private media folder, on media the tests write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <string>
#include <vector>

#include "media/media_commands.h"
#include "media/media_folder.h"
#include "media/media_probe.h"
#include "media/peaks.h"
#include "media/peaks_cache.h"
#include "media/peaks_decode.h"
#include "media/silence.h"
#include "temp_dir.h"

namespace lintora::media {
namespace {

using lintora::testing::TempDir;

// A segment of the test programme: a tone (amplitude > 0) or digital silence.
struct Segment {
  double seconds;
  double amplitude;
};

// A 16-bit mono WAV written by hand: 440 Hz tone and silent slots at known times.
std::string write_wav(const std::string& path, const std::vector<Segment>& segments, int rate = 16000,
                      int channels = 1) {
  std::vector<int16_t> samples;
  for (const Segment& s : segments) {
    const auto n = static_cast<size_t>(s.seconds * rate);
    for (size_t i = 0; i < n; ++i) {
      const double v = s.amplitude * std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / rate);
      for (int c = 0; c < channels; ++c) samples.push_back(static_cast<int16_t>(std::lround(v * 32767)));
    }
  }
  const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + data_bytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * 2));
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  out.write("data", 4);
  u32(data_bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), data_bytes);
  return path;
}

TEST(PeakBuilder, BinsFallOnTenMillisecondMarksAtAnyRate) {
  // 44.1 kHz does not divide into 10 ms bins evenly (441 samples): bins must not drift.
  for (uint32_t rate : {8000u, 44100u, 48000u, 22050u}) {
    PeakBuilder b(rate);
    std::vector<float> one_second(rate, 0.5f);
    for (int s = 0; s < 60; ++s) b.add(one_second.data(), one_second.size());
    b.finish();
    EXPECT_EQ(b.bins().size(), 6000u) << rate;
    EXPECT_EQ(b.bins().back().max, 64) << rate;
    EXPECT_EQ(loudness_db(b.bins().back().loud), -6) << rate;  // 0.5 full scale
  }
}

TEST(PeakBytes, RoundTripAndBase64) {
  const std::vector<PeakBin> bins = {{-127, 127, 100}, {0, 0, 0}, {-3, 5, 40}};
  const std::string packed = pack_bins(bins.data(), bins.size());
  const auto back = unpack_bins(packed);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].min, -127);
  EXPECT_EQ(back[2].loud, 40);
  struct Case {
    std::string in, out;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\xff\xfe\x00", 3), "//4A"}};
  for (const auto& c : cases) EXPECT_EQ(base64_encode(c.in), c.out) << c.in;
}

// A line of bins: `pattern` one character per 100 ms, '#' loud, '.' silent.
std::vector<PeakBin> bins_of(const std::string& pattern) {
  std::vector<PeakBin> bins;
  for (char c : pattern) {
    for (int i = 0; i < 10; ++i) bins.push_back({0, 0, static_cast<uint8_t>(c == '#' ? 80 : 0)});
  }
  return bins;
}

TEST(Silence, FlagsLinesOverSilenceAndListsSoundWithoutLines) {
  //                               0s        1s        2s        3s        4s        5s        6s
  const auto bins = bins_of(std::string("##########..........") + "..........#########." + "#########.##########");
  const std::vector<LineSpan> lines = {
      {1, 0, 1000},     // loud throughout
      {2, 1000, 2000},  // all silent: flagged
      {3, 1900, 2900},  // silent throughout, across the bins of two lines: flagged
      {4, 2950, 3100},  // 50 ms silent then sound: 1/3 silent, kept
  };
  const SilenceReport r = analyse_silence(bins, lines);
  ASSERT_EQ(r.silent_lines.size(), 2u);
  EXPECT_EQ(r.silent_lines[0].index, 2u);
  EXPECT_EQ(r.silent_lines[1].index, 3u);
  // 3.1 s to 6 s sounds with one 100 ms pause (bridged): one passage of 2.9 s.
  ASSERT_EQ(r.uncovered_sound.size(), 1u);
  EXPECT_EQ(r.uncovered_sound[0].start_ms, 3100u);
  EXPECT_EQ(r.uncovered_sound[0].end_ms, 6000u);
}

TEST(Silence, ShortSoundOrJustNinetyPercentIsNotFlagged) {
  // 2 s of sound exactly is not "longer than 2 s"; a line 90 % silent is not "more than 90 %".
  const auto bins = bins_of(std::string("#") + "........." + "####################");
  const SilenceReport r = analyse_silence(bins, {{7, 0, 1000}});
  EXPECT_TRUE(r.silent_lines.empty());
  EXPECT_TRUE(r.uncovered_sound.empty());
}

TEST(Silence, ThresholdFollowsTheNoiseFloorWithinBounds) {
  struct Case {
    uint8_t floor;
    double expected;
  } cases[] = {{0, -55}, {50, -38}, {70, -35}};  // -100 dB floor, -50 dB hiss, -30 dB music bed
  for (const auto& c : cases) {
    std::vector<PeakBin> bins(1000, PeakBin{0, 0, c.floor});
    for (size_t i = 500; i < 1000; ++i) bins[i].loud = 90;
    EXPECT_DOUBLE_EQ(silence_threshold_db(bins), c.expected) << int(c.floor);
  }
}

TEST(DecodePeaks, ToneWithSilentSlotsGivesBinsAndFlags) {
  TempDir dir;
  // 1 s tone, 1 s silence, 3 s tone, 1 s silence; stereo 44.1 kHz so downmixing and uneven bins are exercised.
  const std::string wav = write_wav(dir / "tone.wav", {{1, 0.5}, {1, 0}, {3, 0.5}, {1, 0}}, 44100, 2);
  int reports = 0;
  auto peaks = decode_peaks(wav, [&](const std::vector<PeakBin>&, uint64_t) { return ++reports, true; });
  ASSERT_TRUE(peaks.ok()) << peaks.error();
  EXPECT_EQ(peaks->bins.size(), 600u);
  EXPECT_EQ(peaks->duration_ms, 6000u);
  EXPECT_NEAR(loudness_db(peaks->bins[50].loud), -9, 1);  // 0.5 amplitude sine: -9 dBFS RMS
  EXPECT_EQ(peaks->bins[150].loud, 0);
  EXPECT_GE(peaks->bins[50].max, 60);
  EXPECT_LE(peaks->bins[50].min, -60);

  // A line over the silent slot is flagged; the uncovered 3 s of tone are listed.
  const SilenceReport r = analyse_silence(peaks->bins, {{1, 0, 1000}, {2, 1050, 1950}});
  ASSERT_EQ(r.silent_lines.size(), 1u);
  EXPECT_EQ(r.silent_lines[0].index, 2u);
  ASSERT_EQ(r.uncovered_sound.size(), 1u);
  EXPECT_EQ(r.uncovered_sound[0].start_ms, 2000u);
  EXPECT_EQ(r.uncovered_sound[0].end_ms, 5000u);
}

TEST(DecodePeaks, NotMediaFails) {
  TempDir dir;
  std::ofstream(dir / "notes.wav") << "this is not audio at all";
  auto peaks = decode_peaks(dir / "notes.wav", nullptr);
  ASSERT_FALSE(peaks.ok());
  EXPECT_EQ(peaks.error().rfind("无法读取音频：", 0), 0u) << peaks.error();
}

TEST(PeaksCache, SecondOpenComesFromTheCacheAndAChangedFileIsDecodedAgain) {
  TempDir dir;
  const std::string wav = write_wav(dir / "a.wav", {{1, 0.5}});
  bool cached = true;
  auto first = peaks_of_file(wav, dir / "cache", &cached, nullptr);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_FALSE(cached);
  auto second = peaks_of_file(wav, dir / "cache", &cached, nullptr);
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE(cached);
  EXPECT_EQ(second->bins.size(), first->bins.size());
  EXPECT_EQ(second->bins[10].loud, first->bins[10].loud);
  // Rewritten with another length: size and mtime differ, the old entry does not answer.
  write_wav(wav, {{2, 0.5}});
  auto third = peaks_of_file(wav, dir / "cache", &cached, nullptr);
  ASSERT_TRUE(third.ok());
  EXPECT_FALSE(cached);
  EXPECT_EQ(third->bins.size(), 200u);
}

TEST(PeaksCache, KeepsOnlyTheNewestEntries) {
  TempDir dir;
  Peaks p;
  p.bins.resize(3);
  for (int i = 0; i < 5; ++i) store_cached_peaks(dir / "c", {"/x" + std::to_string(i), 1, 1, 0}, p, 3);
  EXPECT_FALSE(load_cached_peaks(dir / "c", {"/x0", 1, 1, 0}).has_value());
  EXPECT_TRUE(load_cached_peaks(dir / "c", {"/x4", 1, 1, 0}).has_value());
  EXPECT_FALSE(load_cached_peaks(dir / "c", {"/x4", 2, 1, 0}).has_value());  // another size
}

TEST(MissingCodec, MessageNamesTheCodecsAndThePackage) {
  auto stream = [](const char* kind, const char* caps, bool ok) {
    return StreamInfo{kind, caps, codec_name(caps), ok};
  };
  struct Case {
    std::vector<StreamInfo> streams;
    std::string expected;
  } cases[] = {
      {{stream("video", "video/x-h264, stream-format=(string)avc", false),
        stream("audio", "audio/mpeg, mpegversion=(int)4, stream-format=(string)raw", false)},
       "无法播放 H.264/AAC：请安装 gstreamer1.0-libav"},
      {{stream("video", "video/x-vp9", true), stream("audio", "audio/x-opus", true)}, ""},
      {{stream("video", "video/x-av1", false)}, "无法播放 AV1：请安装 gstreamer1.0-plugins-bad"},
      {{stream("audio", "audio/x-strange", false)}, "无法播放 audio/x-strange：缺少 GStreamer 解码组件"},
  };
  for (const auto& c : cases) EXPECT_EQ(missing_codec_message(c.streams, ""), c.expected);
}

TEST(ProbeMedia, ChecksTheFileFirst) {
  TempDir dir;
  mkdir((dir / "folder.mp4").c_str(), 0700);
  std::ofstream(dir / "locked.mp4") << "x";
  chmod((dir / "locked.mp4").c_str(), 0);
  struct Case {
    std::string path, prefix;
  } cases[] = {{dir / "none.mp4", "媒体文件不存在："}, {dir / "folder.mp4", "不是普通文件："}};
  for (const auto& c : cases) {
    auto r = probe_media(c.path);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind(c.prefix, 0), 0u) << r.error();
  }
  if (geteuid() != 0) {  // root reads anything
    auto r = probe_media(dir / "locked.mp4");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("无法读取媒体文件：", 0), 0u) << r.error();
  }
}

TEST(ProbeMedia, WavHasDurationAndOneDecodableAudioStream) {
  TempDir dir;
  auto info = probe_media(write_wav(dir / "t.wav", {{1.5, 0.3}}));
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_NEAR(static_cast<double>(info->duration_ms), 1500, 20);
  EXPECT_TRUE(info->has_audio);
  EXPECT_FALSE(info->has_video);
  EXPECT_TRUE(info->playable);
  EXPECT_EQ(info->message, "");
}

// A short H.264/AAC MP4 with a 1 s silent slot, made by ffmpeg; empty when ffmpeg is missing.
std::string make_mp4(const TempDir& dir) {
  const std::string out = dir / "ep01.mp4";
  const std::string cmd =
      "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=3 "
      "-f lavfi -i \"sine=frequency=440:duration=3\" -af \"volume=enable='between(t,1,2)':volume=0\" "
      "-c:v libx264 -preset ultrafast -c:a aac -shortest '" + out + "' 2>/dev/null";
  return std::system(cmd.c_str()) == 0 ? out : std::string();
}

// lintora-cmd's answer (stdout) for one command, run with the environment prefix `env`.
std::string run_cmd(const std::string& env, const std::string& command, const std::string& args) {
  const std::string line = env + " sh -c 'echo \"$0\" | " LINTORA_BINARY_DIR "/src/app/lintora-cmd " + command + "' '" + args + "'";
  std::string out;
  if (FILE* f = popen(line.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  return out;
}

TEST(ProbeMedia, Mp4WithAndWithoutLibav) {
  TempDir dir;
  const std::string mp4 = make_mp4(dir);
  if (mp4.empty()) GTEST_SKIP() << "ffmpeg is not installed";
  auto info = probe_media(mp4);
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_TRUE(info->has_video && info->has_audio);
  EXPECT_TRUE(info->playable) << info->message;
  auto peaks = decode_peaks(mp4, nullptr);  // the video stream is not decoded, and does not stall the audio
  ASSERT_TRUE(peaks.ok()) << peaks.error();
  EXPECT_NEAR(static_cast<double>(peaks->bins.size()), 300, 5);
  EXPECT_EQ(analyse_silence(peaks->bins, {{1, 1050, 1950}}).silent_lines.size(), 1u);

  // The same file on a machine without gstreamer1.0-libav: every plugin but libav's, a fresh registry.
  const std::string plugins = dir / "plugins";
  mkdir(plugins.c_str(), 0700);
  const std::string link_all = "for f in $(pkg-config --variable=pluginsdir gstreamer-1.0)/*.so; do "
                               "[ \"$(basename $f)\" = libgstlibav.so ] || ln -s \"$f\" '" + plugins + "'/; done";
  ASSERT_EQ(std::system(link_all.c_str()), 0);
  const std::string env = "GST_PLUGIN_SYSTEM_PATH_1_0='" + plugins + "' GST_REGISTRY_1_0='" + (dir / "registry.bin") + "'";
  const std::string answer = run_cmd(env, "kv_media_open", "{\"path\":\"" + mp4 + "\"}");
  EXPECT_NE(answer.find("\"message\":\"无法播放 H.264/AAC：请安装 gstreamer1.0-libav\""), std::string::npos) << answer;
  EXPECT_NE(answer.find("\"playable\":false"), std::string::npos) << answer;
}

TEST(CheckMedia, SilenceFlagsJoinTheReviewList) {
  TempDir dir;
  // Tone 0–1 s, silence 1–2 s, tone 2–5 s; line 2 lies over the silence, 2–5 s has no line.
  write_wav(dir / "ep01.wav", {{1, 0.5}, {1, 0}, {3, 0.5}});
  std::ofstream(dir / "ep01.srt") << "1\n00:00:00,000 --> 00:00:01,000\n今天我们来聊一聊\n\n"
                                     "2\n00:00:01,100 --> 00:00:01,900\n今天我们来聊一聊\n\n";
  std::ofstream(dir / "ep01.txt") << "今天我们来聊一聊。\n";
  const std::string check = LINTORA_BINARY_DIR "/src/check/lintora-check";
  const std::string env = "XDG_DATA_HOME='" + dir.path() + "'";
  auto q = [](const std::string& path) {
    std::string out = "'";
    out.append(path).append("'");
    return out;
  };
  std::string one = q(dir / "ep01.srt");
  one.append(" --script ").append(q(dir / "ep01.txt")).append(" --media ").append(q(dir / "ep01.wav"));
  std::string pairs = "--pairs ";
  pairs.append(q(dir.path()));  // the media found by base name
  struct Case {
    std::string args, out;
  } cases[] = {{one, dir / "one"}, {pairs, dir / "pairs"}};
  for (const auto& c : cases) {
    std::string line = env;
    line.append(" ").append(check).append(" ").append(c.args).append(" --out ").append(q(c.out)).append(" --quiet >/dev/null 2>&1");
    EXPECT_EQ(WEXITSTATUS(std::system(line.c_str())), 1) << line;  // items need review
    std::ifstream in(c.out + "/ep01.review.csv");
    const std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(csv.find("2,\"00:00:01,100\",\"00:00:01,900\",\"今天我们来聊一聊\",\"\",\"\",,\"此处几乎无声（可能是识别臆造）"),
              std::string::npos) << csv;
    EXPECT_NE(csv.find(",\"00:00:02,000\",\"00:00:05,000\",\"\",\"\",\"\",,\"有声音但没有字幕"), std::string::npos) << csv;
    EXPECT_EQ(csv.find("\"00:00:00,000\",\"00:00:01,000\",\"今天我们来聊一聊\",\"\",\"\",,"), std::string::npos) << csv;
  }
}

TEST(FindMediaBeside, TriesTheExtensionsInOrder) {
  TempDir dir;
  std::ofstream(dir / "ep01.srt") << "";
  EXPECT_FALSE(find_media_beside(dir / "ep01.srt").has_value());
  std::ofstream(dir / "ep01.wav") << "";
  std::ofstream(dir / "ep01.mkv") << "";
  std::ofstream(dir / "ep02.mp4") << "";
  mkdir((dir / "ep01.mp4").c_str(), 0700);  // a folder by that name is not media
  EXPECT_EQ(find_media_beside(dir / "ep01.srt").value_or(""), dir / "ep01.mkv");
  std::ofstream(dir / "ep03.MP3") << "";
  EXPECT_EQ(find_media_beside(dir / "ep03.srt").value_or(""), dir / "ep03.MP3");
}

TEST(MediaFolder, PrivateFolderOfRandomLinksRemovedAtTheEnd) {
  TempDir dir;
  const std::string wav = write_wav(dir / "我的 节目.WAV", {{0.1, 0.1}});
  auto folder = MediaFolder::open(dir.path());
  ASSERT_TRUE(folder.ok()) << folder.error();
  struct stat st {};
  ASSERT_EQ(stat((*folder)->folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  auto url = (*folder)->expose(wav);
  ASSERT_TRUE(url.ok()) << url.error();
  const std::string base = (*folder)->folder_uri();
  ASSERT_EQ(url->rfind(base, 0), 0u) << *url;
  const std::string name = url->substr(base.size());
  // A random name: nothing of the user's path or file name reaches the page.
  EXPECT_EQ(name.size(), 32u + 4u) << name;
  EXPECT_EQ(name.substr(32), ".wav");
  EXPECT_EQ(name.find('/'), std::string::npos);
  EXPECT_NE(*url, *(*folder)->expose(wav));  // every exposure its own name

  EXPECT_FALSE((*folder)->expose("relative.wav").ok());
  const std::string path = (*folder)->folder();
  (*folder)->discard();
  EXPECT_NE(stat(path.c_str(), &st), 0);
  EXPECT_EQ(stat(wav.c_str(), &st), 0);  // the user's file stays
}

}  // namespace
}  // namespace lintora::media

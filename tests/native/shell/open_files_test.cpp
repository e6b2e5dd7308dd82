// Opening files with the window program: the command line, file:// arguments, and which opened
// file is a subtitle, a folder or the script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/path_text.h"
#include "shell/open_files.h"

namespace lintora::shell {
namespace {

TEST(ParseLaunchArgs, AutomationFilesAndUnknownOptions) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool ok;
    bool automation;
    std::vector<std::string> files;
    const char* error;
  } cases[] = {
      {"nothing", {}, true, false, {}, ""},
      {"driver launch", {"--automation"}, true, true, {}, ""},
      {"files around the option", {"a.srt", "--automation", "file:///tmp/b.vtt"}, true, true, {"a.srt", "file:///tmp/b.vtt"}, ""},
      // a file whose name starts with a dash needs "--" in front of it
      {"dash file after --", {"--", "-odd.srt", "--automation"}, true, false, {"-odd.srt", "--automation"}, ""},
      {"unknown long option", {"a.srt", "--verbose"}, false, false, {}, "lintora: unknown option --verbose"},
      {"unknown short option", {"-x"}, false, false, {}, "lintora: unknown option -x"},
      // GApplication's own options are not offered either
      {"gapplication option", {"--gapplication-service"}, false, false, {}, "lintora: unknown option --gapplication-service"},
      {"empty argument ignored", {""}, true, false, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = parse_launch_args(c.args);
    ASSERT_EQ(r.ok(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(r.error(), c.error);
      continue;
    }
    EXPECT_EQ(r->automation, c.automation);
    EXPECT_EQ(r->files, c.files);
  }
}

TEST(LocalPathOfArg, PathsAndFileUris) {
  struct Case {
    const char* name;
    const char* arg;
    const char* expected;
  } cases[] = {
      {"absolute path", "/data/talk.srt", "/data/talk.srt"},
      {"relative to the launch folder", "sub/talk.srt", "/home/u/work/sub/talk.srt"},
      {"dot segments resolved", "../talk.srt", "/home/u/talk.srt"},
      {"file uri", "file:///data/talk.srt", "/data/talk.srt"},
      // what a file manager passes for names with spaces and Chinese characters
      {"escaped uri", "file:///data/%E5%AD%97%E5%B9%95%20one.srt", "/data/字幕 one.srt"},
      {"localhost uri", "file://localhost/data/a.vtt", "/data/a.vtt"},
      {"web address has no local path", "https://example.com/a.srt", ""},
      // another machine's file is not opened as a local one, as on a drop
      {"other host", "file://otherhost/etc/passwd", ""},
      {"other host, upper-case scheme", "FILE://otherhost/data/a.srt", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(local_path_of_arg(c.arg, "/home/u/work"), c.expected);
  }
}

TEST(ClassifyOpened, SortsByExtensionAndCompanions) {
  struct Case {
    const char* name;
    std::vector<OpenedEntry> entries;
    std::vector<std::string> subtitles;
    std::vector<std::string> folders;
    std::string script;  // empty: none
    std::vector<std::string> ignored;
  } cases[] = {
      {"subtitle kinds, any case",
       {{"/a.srt"}, {"/b.ASS"}, {"/c.ssa"}, {"/d.Vtt"}},
       {"/a.srt", "/b.ASS", "/c.ssa", "/d.Vtt"}, {}, "", {}},
      // a lone text file is a plain-text subtitle
      {"txt alone is a subtitle", {{"/talk.txt"}}, {"/talk.txt"}, {}, "", {}},
      {"two txt alone are subtitles", {{"/a.txt"}, {"/b.txt"}}, {"/a.txt", "/b.txt"}, {}, "", {}},
      // beside a subtitle, the text file is the script, whatever the order
      {"txt beside a subtitle is the script", {{"/script.txt"}, {"/talk.srt"}}, {"/talk.srt"}, {}, "/script.txt", {}},
      {"txt beside a folder is the script", {{"/subs", true}, {"/script.txt"}}, {}, {"/subs"}, "/script.txt", {}},
      // with a Word or Markdown script given, text files stay subtitles
      {"txt beside a docx stays a subtitle", {{"/talk.txt"}, {"/script.docx"}}, {"/talk.txt"}, {}, "/script.docx", {}},
      {"markdown script alone", {{"/notes.md"}}, {}, {}, "/notes.md", {}},
      {"markdown long extension", {{"/talk.srt"}, {"/notes.MARKDOWN"}}, {"/talk.srt"}, {}, "/notes.MARKDOWN", {}},
      {"only the first script is taken", {{"/a.docx"}, {"/b.md"}, {"/c.srt"}}, {"/c.srt"}, {}, "/a.docx", {"/b.md"}},
      {"second txt script ignored", {{"/c.srt"}, {"/a.txt"}, {"/b.txt"}}, {"/c.srt"}, {}, "/a.txt", {"/b.txt"}},
      // a folder is a folder even when its name looks like a file
      {"folder named like a file", {{"/x.srt", true}}, {}, {"/x.srt"}, "", {}},
      {"unknown kinds ignored", {{"/movie.mp4"}, {"/noext"}, {"/.srt"}}, {}, {}, "", {"/movie.mp4", "/noext", "/.srt"}},
      // the extension is the last dot of the last component
      {"dot in a folder name", {{"/v1.2/talk"}}, {}, {}, "", {"/v1.2/talk"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OpenedFiles got = classify_opened(c.entries);
    EXPECT_EQ(got.subtitles, c.subtitles);
    EXPECT_EQ(got.folders, c.folders);
    EXPECT_EQ(got.script.value_or(""), c.script);
    EXPECT_EQ(got.ignored, c.ignored);
  }
}

TEST(OpenedPayload, IsTheOpenEventThePageReads) {
  OpenedFiles files;
  files.subtitles = {"/a.srt"};
  files.folders = {"/subs"};
  EXPECT_EQ(dump_json(opened_payload(files)),
            R"({"type":"open","subtitles":["/a.srt"],"folders":["/subs"],"source":null})");
  files.script = "/s.docx";
  EXPECT_EQ(opened_payload(files)["source"], "/s.docx");
  // a second launch with a GBK name: the page gets text that the commands turn back into the bytes
  files.subtitles = {"/d/\xB5\xDA" "1\xBC\xAF.srt"};
  const Json payload = opened_payload(files);
  EXPECT_EQ(path_bytes_of(payload["subtitles"][0].get<std::string>()), files.subtitles[0]);
  EXPECT_NO_THROW(dump_json(payload));
}

}  // namespace
}  // namespace lintora::shell

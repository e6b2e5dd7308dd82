/*
 * Tests the folder that AnswerDrop::open makes under a parent for the running process, where put
 * stores text under a fresh token-named file and take_file hands it back once and removes it. Text
 * given to put comes back as UTF-16, with ill-formed bytes replaced by U+FFFD, while
 * write_answer_file with write_answer_bytes keeps bytes exactly as written. Files are 0600 and the
 * folder 0700. take_file refuses any name that is not a token-shaped regular file directly inside
 * the folder. Destroying the drop removes its folder and sweeps the folders that ended processes
 * left under the same parent.
 */
#include "shell/answer_drop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace lintora::shell {
namespace {

namespace fs = std::filesystem;
using lintora::testing::TempDir;

// directory_iterator skips "." and "..", so an emptied folder counts as 0.
size_t entries(const std::string& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AnswerDrop, TextIsTakenOnceAsWritten) {
  TempDir parent;
  auto drop = AnswerDrop::open(parent.path());
  ASSERT_TRUE(drop.ok()) << drop.error();
  // CJK text, a character beyond the basic plane, an inner NUL, ill-formed bytes, and more than one
  // block of the conversion
  std::string text = "{\"text\":\"第一行\\n字幕😀\"}";
  text.push_back('\0');
  text += "\xff\xe4\xb8|\xed\xa0\x80.";
  // Three times kAnswerDropAbove of filler makes the text span more than one block of the
  // conversion.
  text += std::string(3 * kAnswerDropAbove, 'x');
  std::u16string want = u"{\"text\":\"第一行\\n字幕😀\"}";
  want.push_back(u'\0');
  // As this expected text shows, the lone invalid byte and the cut-off sequence each become one
  // U+FFFD, and the encoded surrogate becomes three.
  want += u"\xfffd\xfffd|\xfffd\xfffd\xfffd.";
  want += std::u16string(3 * kAnswerDropAbove, u'x');
  auto token = (*drop)->put(text);
  ASSERT_TRUE(token.ok()) << token.error();
  EXPECT_TRUE(is_answer_token(*token));
  struct stat st {};
  ASSERT_EQ(stat(((*drop)->folder() + "/" + *token).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((*drop)->folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  auto taken = take_file((*drop)->folder(), *token);
  ASSERT_TRUE(taken.ok()) << taken.error();
  // Two bytes per UTF-16 unit; the emoji takes two units of want, so the sizes match only if the
  // conversion is complete.
  ASSERT_EQ(taken->bytes().size(), want.size() * 2);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(taken->bytes().data()), want.size()), want);
  EXPECT_EQ(entries((*drop)->folder()), 0u);
  // The first take removed the file, so taking the same token again fails.
  EXPECT_FALSE(take_file((*drop)->folder(), *token).ok());

  auto empty = (*drop)->put("");
  ASSERT_TRUE(empty.ok());
  // Empty text still gets a token, and its file is empty.
  EXPECT_EQ(take_file((*drop)->folder(), *empty)->bytes().size(), 0u);

  // the page's arguments come as written
  auto args = write_answer_file((*drop)->folder(), [](int fd) { return write_answer_bytes(fd, "{\"a\":\"字\"}", 11); });
  ASSERT_TRUE(args.ok()) << args.error();
  EXPECT_EQ(take_file((*drop)->folder(), *args)->bytes(), "{\"a\":\"字\"}");
  // a failed fill leaves nothing behind
  EXPECT_FALSE(write_answer_file((*drop)->folder(), [](int) { return false; }).ok());
  EXPECT_EQ(entries((*drop)->folder()), 0u);
  // Each put gets a fresh token, even for equal text.
  EXPECT_NE(*(*drop)->put("a"), *(*drop)->put("a"));
}

TEST(AnswerDrop, TakesOnlyTokenFilesOfItsFolder) {
  TempDir parent;
  auto drop = AnswerDrop::open(parent.path());
  ASSERT_TRUE(drop.ok());
  const std::string folder = (*drop)->folder();
  std::ofstream(parent.file("secret")) << "secret";
  std::ofstream(folder + "/0123456789abcdef0123456789ABCDEF") << "upper";
  fs::create_symlink(parent.file("secret"), folder + "/00000000000000000000000000000000");
  fs::create_directory(folder + "/11111111111111111111111111111111");
  // Refused: empty, path escapes, upper case, 31 and 33 characters, a symlink, a directory and a
  // missing file.
  for (const std::string token : {"", "../secret", "..", "0123456789abcdef0123456789ABCDEF",
                                  "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
                                  "00000000000000000000000000000000", "11111111111111111111111111111111",
                                  "22222222222222222222222222222222"}) {
    SCOPED_TRACE(token);
    EXPECT_FALSE(take_file(folder, token).ok());
  }
  // what it refused is still there
  EXPECT_TRUE(fs::exists(parent.file("secret")));
  // Refused names are left as they were; the symlink is neither followed nor removed.
  EXPECT_TRUE(fs::is_symlink(folder + "/00000000000000000000000000000000"));
}

TEST(AnswerDrop, FolderGoesWithItAndStaleFoldersOfEndedRunsAreSwept) {
  TempDir parent;
  // a folder left by a process that has ended, one of a running process, and an unrelated one
  const pid_t child = fork();
  // The child exits at once, so after waitpid its pid names a process that has ended.
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
  const std::string ended = parent.file("lintora-answers-" + std::to_string(child) + "-abcdef");
  // The test's parent process is still running, so a folder carrying its pid must survive the
  // sweep.
  const std::string running = parent.file("lintora-answers-" + std::to_string(getppid()) + "-abcdef");
  const std::string other = parent.file("lintora-other");
  for (const auto& f : {ended, running, other}) fs::create_directory(f);
  std::ofstream(ended + "/00000000000000000000000000000000") << "left";

  std::string folder;
  {
    auto drop = AnswerDrop::open(parent.path());
    ASSERT_TRUE(drop.ok());
    folder = (*drop)->folder();
    EXPECT_EQ(fs::path(folder).parent_path(), fs::path(parent.path()));
    EXPECT_EQ(fs::path(folder).filename().string().rfind("lintora-answers-" + std::to_string(getpid()) + "-", 0), 0u);
    ASSERT_TRUE((*drop)->put("waiting").ok());
  }
  EXPECT_FALSE(fs::exists(folder));
  // Only the folder of the ended process is swept, even though it still holds a file; the running
  // one and the unrelated name are kept.
  EXPECT_FALSE(fs::exists(ended));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(other));
}

TEST(AnswerDrop, OpenFailsWithAMessageWhereNoFolderCanBeMade) {
  // The parent does not exist, so open fails and the message names the path; an empty parent fails
  // too.
  auto drop = AnswerDrop::open("/nonexistent/lintora-test");
  ASSERT_FALSE(drop.ok());
  EXPECT_NE(drop.error().find("/nonexistent/lintora-test"), std::string::npos);
  EXPECT_FALSE(AnswerDrop::open("").ok());
}

}  // namespace
}  // namespace lintora::shell

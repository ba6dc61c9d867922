#include "common/file_io.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "support/descriptor_probe.hpp"
#include "support/temp_folder.hpp"

namespace vellmark {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing_support::opens_close_on_exec;
using testing_support::Side;

void write_text(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

std::string text_of(const fs::path& file) {
  std::ostringstream text;
  text << std::ifstream(file, std::ios::binary).rdbuf();
  return text.str();
}

fs::perms mode_of(const fs::path& file) { return fs::status(file).permissions() & fs::perms::mask; }

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// read_file_into through a buffer of the size it asks for, as a string.
Result<std::string> read_file_via_buffer(const fs::path& file, std::size_t limit) {
  std::string buffer(limit + 1, '\0');
  const Result<std::size_t> size = read_file_into(file, limit, buffer.data());
  if (!size) return Error{size.error()};
  buffer.resize(*size);
  return buffer;
}

const struct {
  const char* name;
  Result<std::string> (*read)(const fs::path&, std::size_t);
} readers[] = {{"read_file", read_file}, {"read_file_into", read_file_via_buffer}};

TEST(ReadFile, ReadsUpToTheLimitAndNoFurther) {
  TempFolder dir;
  const struct {
    const char* name;
    std::size_t size;
    std::size_t limit;
    bool read;
  } cases[] = {
      {"empty", 0, 0, true},
      {"exactly at the limit", 100000, 100000, true},
      {"one byte over", 100001, 100000, false},
      {"far over, refused from its size", std::size_t{1} << 30, 1000, false},
  };
  for (const auto& reader : readers) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(reader.name) + ", " + c.name);
      const fs::path file = dir / "file";
      write_text(file, std::string(std::min<std::size_t>(c.size, 1 << 20), 'b'));
      fs::resize_file(file, c.size);  // sparse beyond what was written
      const Result<std::string> got = reader.read(file, c.limit);
      ASSERT_EQ(static_cast<bool>(got), c.read) << (got ? "" : got.error());
      if (got) {
        EXPECT_EQ(got->size(), c.size);
      } else {
        EXPECT_EQ(got.error(), "larger than " + std::to_string(c.limit) + " bytes");
      }
    }
  }
}

TEST(ReadFile, NamesWhatWentWrong) {
  TempFolder dir;
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.name);
    const Result<std::string> missing = reader.read(dir / "missing", 10);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
    const Result<std::string> folder = reader.read(dir.path(), 10);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), "Is a directory");
  }
}

// What has no size is counted while it is read.
TEST(ReadFile, CountsWhatHasNoSize) {
  TempFolder dir;
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.name);
    std::optional<Result<std::string>> got;
    // The probe feeds four bytes ("data").
    opens_close_on_exec(dir / "three", Side::operation_reads, [&] { got = reader.read(dir / "three", 3); });
    ASSERT_TRUE(got);
    EXPECT_FALSE(*got);
    opens_close_on_exec(dir / "four", Side::operation_reads, [&] { got = reader.read(dir / "four", 4); });
    ASSERT_TRUE(got && *got);
    EXPECT_EQ(**got, "data");
    fs::remove(dir / "three");
    fs::remove(dir / "four");
  }
}

// The programs start tools and the web engine's processes from other
// threads while these run: none of them may inherit one of our files.
TEST(FileIo, OpensEveryFileCloseOnExec) {
  TempFolder dir;
  const fs::path fifo = dir / "fifo";
  const fs::path plain = dir / "plain";
  const std::string big(200 * 1024, 'x');
  write_text(plain, big);
  const struct {
    const char* label;
    Side side;
    std::function<void()> operation;
  } cases[] = {
      {"read_file", Side::operation_reads, [&] { (void)read_file(fifo, 1 << 20); }},
      {"read_file_into", Side::operation_reads, [&] { (void)read_file_via_buffer(fifo, 1 << 10); }},
      {"copy_file_keeping_mode, source", Side::operation_reads,
       [&] { (void)copy_file_keeping_mode(fifo, dir / "copy"); }},
      {"copy_file_keeping_mode, target", Side::operation_writes, [&] { (void)copy_file_keeping_mode(plain, fifo); }},
  };
  for (const auto& c : cases) {
    fs::remove(fifo);
    EXPECT_EQ(opens_close_on_exec(fifo, c.side, c.operation), std::optional<bool>(true)) << c.label;
  }
}

TEST(ReplaceFile, SetsTheModeWhateverTheUmask) {
  TempFolder dir;
  const mode_t previous = ::umask(0077);
  const Status plain = replace_file(dir / "plain", "one");
  const Status runnable = replace_file(dir / "runnable", "two", {.mode = fs::perms::owner_all | fs::perms::group_read});
  ::umask(previous);
  ASSERT_TRUE(plain) << plain.error();
  ASSERT_TRUE(runnable) << runnable.error();
  EXPECT_EQ(mode_of(dir / "plain"), readable_file_mode);
  EXPECT_EQ(mode_of(dir / "runnable"), fs::perms::owner_all | fs::perms::group_read);
  EXPECT_EQ(text_of(dir / "plain"), "one");
}

TEST(ReplaceFile, ReplacesWholeOrNotAtAll) {
  TempFolder dir;
  write_text(dir / "kept", "old");
  ASSERT_TRUE(replace_file(dir / "kept", "new"));
  EXPECT_EQ(text_of(dir / "kept"), "new");

  // A folder in the file's place: the rename fails and no temporary stays.
  fs::create_directory(dir / "folder");
  const Status over_folder = replace_file(dir / "folder", "text");
  ASSERT_FALSE(over_folder);
  EXPECT_EQ(over_folder.error(), "cannot replace " + (dir / "folder").string() + ": Is a directory");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"folder", "kept"}));
}

TEST(ReplaceFile, MakesMissingFoldersOnlyWhenAsked) {
  TempFolder dir;
  const fs::path deep = dir / "a" / "b" / "file";
  const Status refused = replace_file(deep, "x");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "cannot write in " + deep.parent_path().string() + ": No such file or directory");
  ASSERT_TRUE(replace_file(deep, "x", {.make_folders = true}));
  EXPECT_EQ(text_of(deep), "x");
}

TEST(CopyFileKeepingMode, CopiesBytesAndModeOverAnExistingFile) {
  TempFolder dir;
  const std::string bytes(300 * 1024, 'r');
  write_text(dir / "runtime", bytes);
  fs::permissions(dir / "runtime", fs::perms::owner_all | fs::perms::group_exec, fs::perm_options::replace);
  write_text(dir / "copy", "an older, longer or shorter file");
  const mode_t previous = ::umask(0077);
  const Status copied = copy_file_keeping_mode(dir / "runtime", dir / "copy");
  ::umask(previous);
  ASSERT_TRUE(copied) << copied.error();
  EXPECT_EQ(text_of(dir / "copy"), bytes);
  EXPECT_EQ(mode_of(dir / "copy"), fs::perms::owner_all | fs::perms::group_exec);
}

TEST(CopyFileKeepingMode, ACopyThatFailsLeavesNothing) {
  TempFolder dir;
  // A folder opens for reading but cannot be read: the started copy goes.
  const Status copied = copy_file_keeping_mode(dir.path(), dir / "copy");
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error(), "cannot read " + dir.path().string() + ": Is a directory");
  EXPECT_FALSE(fs::exists(dir / "copy"));
}

}  // namespace
}  // namespace vellmark

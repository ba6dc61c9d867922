#include "common/file_io.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <thread>

#include "support/descriptor_probe.hpp"
#include "support/temp_folder.hpp"

// The flags of the last open of `watched_path`: openat stands in for the C
// library's own here, and passes every call on unchanged.
namespace {
std::string watched_path;
int watched_open_flags = -1;
}  // namespace

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names are its own.
extern "C" int openat(int folder, const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list rest;
    va_start(rest, flags);
    mode = va_arg(rest, mode_t);  // NOLINT(clang-analyzer-valist.Uninitialized): started on the line above.
    va_end(rest);
  }
  if (!watched_path.empty() && watched_path == path) watched_open_flags = flags;
  return static_cast<int>(::syscall(SYS_openat, folder, path, flags, mode));
}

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
} readers[] = {{"read_file", [](const fs::path& file, std::size_t limit) { return read_file(file, limit); }},
               {"read_file_into", read_file_via_buffer}};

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

// What has no size (a file of /proc says 0) is counted while it is read.
TEST(ReadFile, CountsWhatHasNoSize) {
  const fs::path sized_nothing = "/proc/sys/kernel/ostype";  // "Linux\n"
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.name);
    const Result<std::string> over = reader.read(sized_nothing, 5);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "larger than 5 bytes");
    const Result<std::string> whole = reader.read(sized_nothing, 6);
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(*whole, "Linux\n");
  }
}

// The read on a thread of its own, waited for at most a few seconds: a read
// that blocks fails the test instead of hanging it. A FIFO it waits on is
// then given a writer, so that the thread can end.
Result<std::string> read_within_seconds(const std::function<Result<std::string>()>& read, const fs::path& fifo) {
  std::promise<Result<std::string>> answer;
  std::future<Result<std::string>> got = answer.get_future();
  std::thread reader([&] { answer.set_value(read()); });
  const bool ended = got.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!ended) {
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
  }
  reader.join();
  if (!ended) return Error{"still reading after 5 seconds"};
  return got.get();
}

// What sits in a file's place in a folder of ours may be anything someone
// put there: none of it holds the program up, feeds it without end, or leads
// it out of the folder.
TEST(ReadFile, ReadsOnlyARegularFile) {
  TempFolder dir;
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  write_text(dir / "outside", "a user's own");
  fs::create_symlink(dir / "outside", dir / "link");
  fs::create_symlink("/dev/zero", dir / "zeros");
  const struct {
    const char* label;
    fs::path path;
    FinalLink link;
    std::optional<std::string> text;  // the bytes read, or
    const char* error;                // the error
  } cases[] = {
      {"a FIFO without a writer", fifo, FinalLink::follow, std::nullopt, "not a regular file"},
      {"a device without end", "/dev/zero", FinalLink::follow, std::nullopt, "not a regular file"},
      {"a link to a device, followed", dir / "zeros", FinalLink::follow, std::nullopt, "not a regular file"},
      {"a link to a device, refused", dir / "zeros", FinalLink::refuse, std::nullopt, "a symbolic link, not followed"},
      {"a link to a file, refused", dir / "link", FinalLink::refuse, std::nullopt, "a symbolic link, not followed"},
      {"a link to a file, followed", dir / "link", FinalLink::follow, "a user's own", ""},
      {"a plain file, links refused", dir / "outside", FinalLink::refuse, "a user's own", ""},
  };
  for (const auto& reader : {"read_file", "read_file_into"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(reader) + ", " + c.label);
      const Result<std::string> got = read_within_seconds(
          [&]() -> Result<std::string> {
            if (std::string_view(reader) == "read_file") return read_file(c.path, 1 << 20, c.link);
            std::string buffer(1025, '\0');
            const Result<std::size_t> size = read_file_into(c.path, 1024, buffer.data(), c.link);
            if (!size) return Error{size.error()};
            return buffer.substr(0, *size);
          },
          fifo);
      if (c.text) {
        ASSERT_TRUE(got) << got.error();
        EXPECT_EQ(*got, *c.text);
      } else {
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), c.error);
      }
    }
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
      {"copy_file_keeping_mode, source", Side::operation_reads,
       [&] { (void)copy_file_keeping_mode(fifo, dir / "copy"); }},
      {"copy_file_keeping_mode, target", Side::operation_writes, [&] { (void)copy_file_keeping_mode(plain, fifo); }},
  };
  for (const auto& c : cases) {
    fs::remove(fifo);
    EXPECT_EQ(opens_close_on_exec(fifo, c.side, c.operation), std::optional<bool>(true)) << c.label;
  }
}

// A reader never waits on a FIFO, so the probe above cannot catch its
// descriptor open; the flags it opens with are seen on the way instead.
TEST(FileIo, ReadsThroughADescriptorClosedOnExecThatNeverWaits) {
  TempFolder dir;
  write_text(dir / "watched", "text");
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.name);
    watched_open_flags = -1;
    watched_path = (dir / "watched").string();
    const Result<std::string> read = reader.read(dir / "watched", 1024);
    watched_path.clear();
    ASSERT_TRUE(read) << read.error();
    ASSERT_NE(watched_open_flags, -1);
    EXPECT_NE(watched_open_flags & O_CLOEXEC, 0);
    EXPECT_NE(watched_open_flags & O_NONBLOCK, 0);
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

// sips reads the picture it kept through here: the whole file, or why not.
TEST(MapFile, MapsARegularFileWithinTheLimit) {
  TempFolder folder;
  write_text(folder / "picture", "kept pixels");
  write_text(folder / "empty", "");
  fs::create_directory(folder / "folder");
  struct Case {
    const char* name;
    std::size_t limit;
    std::optional<std::string> bytes;  // nothing: refused with `error`
    std::string error;
  };
  const Case cases[] = {
      {"picture", 11, "kept pixels", ""},
      {"picture", 10, std::nullopt, "larger than 10 bytes"},
      {"empty", 10, std::nullopt, "empty"},
      {"folder", 10, std::nullopt, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int file = ::open((folder / c.name).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    const Result<MappedFile> mapped = map_file(file, c.limit);
    ::close(file);  // the mapping outlives the descriptor
    if (c.bytes) {
      ASSERT_TRUE(mapped) << mapped.error();
      EXPECT_EQ(mapped->view(), *c.bytes);
    } else {
      ASSERT_FALSE(mapped);
      EXPECT_EQ(mapped.error(), c.error);
    }
  }
}

}  // namespace
}  // namespace vellmark

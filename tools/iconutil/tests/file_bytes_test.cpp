/*
 * Checks read_file_bytes on both of its ways to refuse a file: by the size of a regular file, and
 * by counting what comes out of a pipe. The pipe also serves to observe whether the file is opened
 * close-on-exec.
 */
#include "tools/iconutil/file_bytes.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "descriptor_probe.hpp"
#include "png_fixture.hpp"
#include "scratch_dir.hpp"

namespace vellmark::tools {
namespace {

namespace fs = std::filesystem;
using testing_support::opens_close_on_exec;
using testing_support::Side;

// The 100000-byte case is larger than the 65536-byte read buffer, so it needs more than one read,
// and the last one must fit the remaining room exactly.
TEST(FileBytes, ReadsUpToTheLimitAndNoFurther) {
  testing::ScratchDir dir;
  const struct {
    const char* name;
    std::size_t size;
    std::size_t limit;
    bool read;
  } cases[] = {
      {"empty", 0, 0, true},
      {"exactly at the limit", 100000, 100000, true},
      {"one byte over", 100001, 100000, false},
      {"far over, refused from its size", 1 << 30, 1000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir.path() / "file";
    // At most 1 MiB is really written; resize_file then extends the file, so the 1 GiB case needs
    // little disk space.
    testing::write_bytes(file, std::string(std::min<std::size_t>(c.size, 1 << 20), 'b'));
    fs::resize_file(file, c.size);  // sparse beyond what was written
    const FileBytes got = read_file_bytes(file, c.limit);
    EXPECT_EQ(got.bytes.has_value(), c.read) << got.error;
    if (got.bytes) {
      EXPECT_EQ(got.bytes->size(), c.size);
    } else {
      EXPECT_EQ(got.error, "larger than " + std::to_string(c.limit) + " bytes");
    }
  }
}

// What has no size is counted while it is read.
TEST(FileBytes, CountsWhatHasNoSize) {
  testing::ScratchDir dir;
  const fs::path fifo = dir.path() / "fifo";
  // Stays empty if the probe never runs the read, which keeps that apart from a read that was
  // refused.
  std::optional<FileBytes> got;
  // The probe feeds four bytes; a limit of three refuses them.
  opens_close_on_exec(fifo, Side::operation_reads, [&] { got = read_file_bytes(fifo, 3); });
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->bytes);
}

TEST(FileBytes, OpensCloseOnExec) {
  testing::ScratchDir dir;
  const fs::path fifo = dir.path() / "fifo";
  EXPECT_EQ(opens_close_on_exec(fifo, Side::operation_reads, [&] { read_file_bytes(fifo, 1 << 20); }),
            std::optional<bool>(true));
}

}  // namespace
}  // namespace vellmark::tools

#include "desktop/file_io.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "descriptor_probe.hpp"
#include "scratch_dir.hpp"

namespace vellmark::desktop {
namespace {

using testing_support::opens_close_on_exec;
using testing_support::Side;

// The runtime reads its icon file and Info.plist while GLib may start the
// web engine's processes.
TEST(DesktopFileIo, ReadsCloseOnExec) {
  tools::testing::ScratchDir dir;
  const auto fifo = dir.path() / "fifo";
  std::optional<std::string> got;
  EXPECT_EQ(opens_close_on_exec(fifo, Side::operation_reads, [&] { got = read_small_file(fifo, 100); }),
            std::optional<bool>(true));
  EXPECT_EQ(got, std::optional<std::string>("data"));
}

}  // namespace
}  // namespace vellmark::desktop

/*
 * Feeds read_runtime_stamp raw bytes and expects the text between the stamp's prefix and the next
 * NUL, or nothing. The cases fix the limits: 1 to 64 characters, printable, no blanks, and a NUL
 * that must be present.
 */
#include "common/runtime_stamp.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace std::string_literals;

TEST(RuntimeStamp, ReadsTheVersionAfterThePrefixOrNothing) {
  const struct {
    const char* name;
    // A std::string built from an s literal keeps the embedded NULs, where a plain C string would
    // end at the first one.
    std::string bytes;
    std::optional<std::string> version;
  } cases[] = {
      {"among other bytes",
       "\x7f"
       "ELF\0\0junk\0VellmarkApp runtime version 1.2.3-rc.1+b5\0more"s,
       "1.2.3-rc.1+b5"},
      {"first stamp wins", "VellmarkApp runtime version 1\0VellmarkApp runtime version 2\0"s, "1"},
      {"no stamp: an older runtime",
       "\x7f"
       "ELF\0\0VellmarkApp\0"s,
       std::nullopt},
      {"empty version", "VellmarkApp runtime version \0"s, std::nullopt},
      {"no end before the file ends", "VellmarkApp runtime version 1.0"s, std::nullopt},
      {"not printable", "VellmarkApp runtime version 1\n0\0"s, std::nullopt},
      {"blank inside", "VellmarkApp runtime version 1 0\0"s, std::nullopt},
      {"64 characters", "VellmarkApp runtime version "s + std::string(64, '9') + '\0', std::string(64, '9')},
      {"65 characters", "VellmarkApp runtime version "s + std::string(65, '9') + '\0', std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vellmark::read_runtime_stamp(c.bytes), c.version) << c.name;
  }
}

}  // namespace

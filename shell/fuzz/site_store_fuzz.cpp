// Any first bytes and length of a store: the judgement never reads past
// what it was given, an empty file is sound, and a file whose first bytes
// are not an SQLite header is never sound.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "site_data_care.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  std::uint64_t length;
  std::memcpy(&length, data, sizeof length);
  const bool has_log = data[8] & 1;
  const std::string_view head(reinterpret_cast<const char*>(data + 9), size - 9);
  const auto state = shell::sqlite_store_state(head, length, has_log);
  if (length == 0 && state != shell::StoreState::Sound) std::abort();
  const bool magic = head.size() >= 16 && head.substr(0, 16) == std::string_view("SQLite format 3\0", 16);
  if (length != 0 && !magic && state == shell::StoreState::Sound) std::abort();
  return 0;
}

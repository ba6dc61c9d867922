// Any suggested name becomes one safe name: never empty, valid UTF-8, no
// folder part or control character, no leading dot or space, within the
// length limit; its numbered forms keep all of that.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/utf8.hpp"
#include "download_name.hpp"

namespace {

void check(const std::string& name, std::size_t limit) {
  if (name.empty() || name.size() > limit || !vellmark::is_valid_utf8(name)) std::abort();
  if (name.front() == '.' || name.front() == ' ' || name.back() == ' ') std::abort();
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '/' || c == '\\') std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string suggested(reinterpret_cast<const char*>(data), size);
  const std::string name = shell::safe_download_name(suggested);
  check(name, shell::longest_download_name);
  // Safe names stay as they are.
  if (shell::safe_download_name(name) != name) std::abort();
  for (int number : {1, 12, 9999}) check(shell::numbered_name(name, number), shell::longest_download_name + 7);
  return 0;
}

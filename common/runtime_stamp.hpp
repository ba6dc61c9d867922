#pragma once
// The runtime carries its version as text inside its own executable, so the
// vellmark command can tell which runtime a bundle holds without starting it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vellmark {

inline constexpr std::string_view runtime_stamp_prefix = "VellmarkApp runtime version ";

// The version that follows the first stamp in an executable's bytes, up to
// its NUL: printable ASCII, at most 64 characters. Nothing when there is no
// stamp (a runtime from before stamps) or what follows is not a version.
inline std::optional<std::string> read_runtime_stamp(std::string_view executable) {
  constexpr std::size_t longest = 64;
  const std::size_t at = executable.find(runtime_stamp_prefix);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = executable.substr(at + runtime_stamp_prefix.size());
  const std::size_t end = rest.find('\0');
  if (end == 0 || end == std::string_view::npos || end > longest) return std::nullopt;
  for (char c : rest.substr(0, end)) {
    if (c <= ' ' || c > '~') return std::nullopt;
  }
  return std::string(rest.substr(0, end));
}

}  // namespace vellmark

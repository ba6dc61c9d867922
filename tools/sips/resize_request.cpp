/*
 * Turns the argument list into a checked resize request, or an error that names the bad sizes or
 * shows the usage.
 */
#include "resize_request.hpp"

#include <charconv>

namespace vellmark::tools {
namespace {

// Succeeds only if the whole text is one number in range: "12px" stops early, and a number too
// large for int reports an error.
std::optional<int> parse_side(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
  if (value < 1 || value > max_resize_pixels) return std::nullopt;
  return value;
}

}  // namespace

Result<ResizeRequest> parse_resize_args(const std::vector<std::string>& args) {
  if (args.size() != 6 || args[0] != "-z" || args[4] != "--out") {
    return Error{"usage: sips -z <height> <width> <source> --out <target>"};
  }
  // Height comes before width, as in the usage text.
  const std::optional<int> height = parse_side(args[1]);
  const std::optional<int> width = parse_side(args[2]);
  if (!height || !width) {
    return Error{"size must be two whole numbers from 1 to " + std::to_string(max_resize_pixels) + ", got " + args[1] +
                 " " + args[2]};
  }
  if (args[3].empty() || args[5].empty()) return Error{"empty source or target path"};
  return ResizeRequest{*height, *width, args[3], args[5]};
}

}  // namespace vellmark::tools

#pragma once
// The command line `sips -z H W SRC --out DST`, read into plain data.
#include <cstddef>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace vellmark::tools {

struct ResizeRequest {
  int height = 0;
  int width = 0;
  std::string source;
  std::string target;
};

// `args` are the arguments after the program name. Sizes are decimal
// integers from 1 up to max_resize_pixels.
Result<ResizeRequest> parse_resize_args(const std::vector<std::string>& args);

// A side longer than this is surely a typo, and would ask for gigabytes.
inline constexpr int max_resize_pixels = 16384;

// The largest source file read. A compressed PNG of the largest accepted
// picture (16384 px a side) is far below this; beyond it sips refuses the
// file rather than hold it in memory.
inline constexpr std::size_t max_source_bytes = 256 * 1024 * 1024;

}  // namespace vellmark::tools

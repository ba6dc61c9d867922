// sips -z H W SRC --out DST: writes SRC, a PNG image, resampled to exactly
// H by W pixels as a PNG image at DST.
#include <iostream>
#include <string>
#include <vector>

#include "png_resize.hpp"
#include "resize_request.hpp"
#include "tools/iconutil/file_bytes.hpp"

int main(int argc, char** argv) {
  using namespace vellmark::tools;
  const ParsedResize parsed = parse_resize_args(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.request) {
    std::cerr << "sips: " << parsed.error << '\n';
    return 2;
  }
  const ResizeRequest& request = *parsed.request;

  const FileBytes source = read_file_bytes(request.source, max_source_bytes);
  if (!source.bytes) {
    std::cerr << "sips: cannot read " << request.source << ": " << source.error << '\n';
    return 1;
  }
  const ResizedPng resized = resize_png(*source.bytes, request.height, request.width);
  if (!resized.bytes) {
    std::cerr << "sips: " << request.source << ": " << resized.error << '\n';
    return 1;
  }
  if (auto error = replace_file_bytes(request.target, *resized.bytes)) {
    std::cerr << "sips: cannot write " << request.target << ": " << *error << '\n';
    return 1;
  }
  return 0;
}

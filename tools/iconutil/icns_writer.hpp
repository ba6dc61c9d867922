#pragma once
// The ICNS container: "icns", the big-endian length of the whole file, then
// one element per image, each a four-character type, the big-endian length of
// the element including its eight-byte header, and the image data.
#include <string>
#include <vector>

#include "common/result.hpp"

namespace vellmark::tools {

struct IcnsElement {
  std::string type;  // exactly four characters, such as "ic07"
  std::string data;  // the image, here always a PNG file
};

// Refuses a type that is not four characters and a file that would not fit
// the format's 32-bit lengths.
Result<std::string> write_icns(const std::vector<IcnsElement>& elements);

}  // namespace vellmark::tools

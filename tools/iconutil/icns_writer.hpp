#pragma once
// The ICNS container: "icns", the big-endian length of the whole file, then
// one element per image, each a four-character type, the big-endian length of
// the element including its eight-byte header, and the image data.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellmark::tools {

struct IcnsElement {
  std::string type;  // exactly four characters, such as "ic07"
  std::string data;  // the image, here always a PNG file
};

struct IcnsFile {
  std::optional<std::string> bytes;  // set on success
  std::string error;
};

// Refuses a type that is not four characters and a file that would not fit
// the format's 32-bit lengths.
IcnsFile write_icns(const std::vector<IcnsElement>& elements);

}  // namespace vellmark::tools

// Escaping then reading back: any UTF-8 text written between quotes with
// json::string_content reads back through the record reader as exactly that
// text; bytes that are not UTF-8 are refused, never read as something else.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/json_string.hpp"
#include "common/record_reader.hpp"

namespace {

// An independent check of UTF-8: decode, then encode again and compare.
bool is_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::uint32_t code;
    std::size_t length;
    if (lead < 0x80) {
      code = lead;
      length = 1;
    } else if ((lead >> 5) == 0x6) {
      code = lead & 0x1f;
      length = 2;
    } else if ((lead >> 4) == 0xe) {
      code = lead & 0x0f;
      length = 3;
    } else if ((lead >> 3) == 0x1e) {
      code = lead & 0x07;
      length = 4;
    } else
      return false;
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next >> 6) != 0x2) return false;
      code = (code << 6) | (next & 0x3f);
    }
    const std::size_t shortest = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    if (shortest != length || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Two texts: the input cut at its first 0xFF byte (which UTF-8 never holds).
  const std::size_t cut = input.find('\xff');
  const std::string_view first = input.substr(0, cut);
  const std::string_view second = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

  const vellmark::RecordShape shape{"Texts", "a", "b"};
  const std::string quoted_first = "\"" + vellmark::json::string_content(first) + "\"";
  const std::string quoted_second = "\"" + vellmark::json::string_content(second) + "\"";
  const std::string documents[] = {
      "{\"a\":" + quoted_first + ",\"b\":" + quoted_second + "}",
      "[" + quoted_first + "," + quoted_second + "]",
      "{\"b\":" + quoted_second + ",\"x\":[" + quoted_first + "],\"a\":" + quoted_first + "}",
  };
  const bool readable = is_utf8(first) && is_utf8(second);
  for (const std::string& document : documents) {
    const vellmark::Result<vellmark::RecordFields> got = vellmark::read_record(document, shape);
    if (readable) {
      if (!got || got->first != first || got->second != second) std::abort();
    } else if (got || got.error().rfind("invalid unicode code point", 0) != 0) {
      std::abort();
    }
  }
  return 0;
}

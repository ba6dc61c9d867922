/*
 * Builds an ICNS file in memory in two passes: the first checks the types and adds up the length,
 * the second appends the bytes.
 */
#include "icns_writer.hpp"

#include <cstdint>
#include <limits>

#include "common/big_endian.hpp"

namespace vellmark::tools {
namespace {

constexpr std::size_t header_size = 8;

}  // namespace

Result<std::string> write_icns(const std::vector<IcnsElement>& elements) {
  constexpr std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
  // Summed in 64 bits so that passing the 32-bit limit is noticed; once the total fits, each
  // element's length fits too, and the narrowing casts below lose nothing.
  std::uint64_t total = header_size;
  for (const IcnsElement& element : elements) {
    if (element.type.size() != 4) {
      return Error{"icon type \"" + element.type + "\" is not four characters"};
    }
    total += header_size + element.data.size();
    if (total > limit) return Error{"icon file would exceed 4 GiB"};
  }

  std::string out;
  out.reserve(static_cast<std::size_t>(total));
  out += "icns";
  append_be32(out, static_cast<std::uint32_t>(total));
  for (const IcnsElement& element : elements) {
    out += element.type;
    append_be32(out, static_cast<std::uint32_t>(header_size + element.data.size()));
    out += element.data;
  }
  return out;
}

}  // namespace vellmark::tools

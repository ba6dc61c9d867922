#include "file_io.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

namespace vellmark::builder {

bool copy_with_permissions(const std::filesystem::path& from, const std::filesystem::path& to) {
  // libstdc++ gives the destination the source's mode with fchmod, so the
  // process umask cannot strip execute bits from the runtime copy.
  std::error_code error;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
  return !error;
}

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return content;
}

bool write_whole_file(const std::filesystem::path& file, std::string_view content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  return !out.fail();
}

}  // namespace vellmark::builder

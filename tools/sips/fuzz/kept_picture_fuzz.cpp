// The kept picture's reader on any kept file. The source it names is a
// fixed small PNG; the kept file's length and digest fields are set to that
// source's, so that the fuzzer's bytes reach the checks behind them (the
// picture's size against the file's and the source's header) rather than
// stopping at a digest it cannot guess. Whatever it takes, it answers with
// the source's size, pixels that lie in the file, and a picture resamplable
// from them.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_descriptor.hpp"
#include "common/file_io.hpp"
#include "decoded_cache.hpp"
#include "png_resize.hpp"
#include "sha256.hpp"

namespace {

using namespace vellmark::tools;

constexpr int source_width = 3, source_height = 2;

struct Setting {
  std::string folder_path;
  vellmark::FileDescriptor folder{-1};
  std::string source_path;
  std::string source;
  Sha256Digest digest{};
};

const Setting& setting() {
  static const Setting* made = [] {
    auto* s = new Setting;
    std::string pattern = "/tmp/kept-picture-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    s->folder_path = pattern;
    s->folder = vellmark::FileDescriptor(::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::vector<std::uint8_t> pixels(source_width * source_height * 4, 0x40);
    const vellmark::Result<std::string> png =
        resize_picture({source_width, source_height, pixels.data()}, source_height, source_width);
    if (!png || !s->folder.valid()) std::abort();
    s->source = *png;
    s->source_path = pattern + "/source.png";
    if (!vellmark::replace_file(s->source_path, s->source, {.sync = false})) std::abort();
    Sha256 hash;
    hash.update(s->source);
    s->digest = hash.finish();
    return s;
  }();
  return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Setting& s = setting();
  std::string kept(reinterpret_cast<const char*>(data), size);
  // The source's length (8 bytes at 8) and digest (32 at 16).
  if (kept.size() >= 48) {
    for (int i = 0; i < 8; ++i) kept[8 + i] = static_cast<char>(std::uint64_t{s.source.size()} >> (56 - 8 * i));
    kept.replace(16, 32, reinterpret_cast<const char*>(s.digest.data()), s.digest.size());
  }
  if (!vellmark::replace_file(
          s.folder_path + "/last-decoded-picture", kept,
          {.mode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, .sync = false})) {
    std::abort();
  }
  const std::optional<KeptPicture> found = find_decoded(s.folder, s.source_path.c_str());
  if (!found) return 0;
  const RgbaView& picture = found->picture;
  if (picture.width != source_width || picture.height != source_height) std::abort();
  const std::string_view file = found->file.view();
  const auto* first = reinterpret_cast<const std::uint8_t*>(file.data());
  if (picture.pixels < first ||
      picture.pixels + picture.row_bytes() * static_cast<std::size_t>(picture.height) != first + file.size()) {
    std::abort();
  }
  if (!resize_picture(picture, 5, 4)) std::abort();
  return 0;
}

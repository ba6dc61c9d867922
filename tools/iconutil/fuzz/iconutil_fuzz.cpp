// iconutil's icon-set reader and ICNS writer on any ten files. The set is
// packed exactly when every image is there with a PNG header of its slot's
// size; the icon file then reads back, through the runtime's own ICNS reader,
// element for element: the slot's type and the file's bytes, smallest first.
// A refused set leaves nothing beside the folder.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_io.hpp"
#include "common/png_header.hpp"
#include "desktop/icns_reader.hpp"
#include "tools/iconutil/icon_set.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vellmark::tools;

const fs::path& scratch() {
  static const fs::path folder = [] {
    const char* shm = "/dev/shm";
    std::string pattern = (fs::is_directory(shm) ? fs::path(shm) : fs::temp_directory_path()) / "iconutil_fuzz_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    fs::create_directory(fs::path(pattern) / "icon.iconset");
    std::atexit([] { fs::remove_all(scratch()); });
    return fs::path(pattern);
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path folder = scratch() / "icon.iconset";
  const fs::path icns = scratch() / "icon.icns";
  fs::remove(icns);

  // Each file: a two-byte big-endian length, then its bytes; files past
  // the end of the input are missing.
  std::vector<std::optional<std::string>> files;
  std::size_t at = 0;
  bool complete = true;
  for (const IconSlot& slot : icon_slots) {
    const fs::path path = folder / slot.file_name;
    if (size - at < 2) {
      fs::remove(path);
      files.emplace_back();
      complete = false;
      continue;
    }
    const std::size_t length = std::min<std::size_t>(size - at - 2, data[at] << 8 | data[at + 1]);
    std::string bytes(reinterpret_cast<const char*>(data + at + 2), length);
    at += 2 + length;
    const auto png = vellmark::read_png_size(bytes);
    if (!png || png->width != slot.pixels || png->height != slot.pixels) complete = false;
    if (!vellmark::replace_file(path, bytes, {.sync = false})) std::abort();
    files.emplace_back(std::move(bytes));
  }

  const vellmark::Status packed = pack_icon_set(folder);
  if (static_cast<bool>(packed) != complete) std::abort();
  if (!complete) {
    if (packed.error().empty()) std::abort();
    for (const auto& entry : fs::directory_iterator(scratch()))
      if (entry.path().filename() != "icon.iconset") std::abort();
    return 0;
  }
  const vellmark::Result<std::string> written = vellmark::read_file(icns, 1 << 30);
  if (!written) std::abort();
  const auto elements = vellmark::desktop::read_icns(*written);
  if (!elements || elements->size() != icon_slots.size()) std::abort();
  for (std::size_t i = 0; i < icon_slots.size(); ++i) {
    if ((*elements)[i].type != icon_slots[i].icns_type || (*elements)[i].data != *files[i]) std::abort();
  }
  return 0;
}

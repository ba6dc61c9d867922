#include "icon_set.hpp"

#include "common/file_io.hpp"
#include "common/png_header.hpp"

namespace vellmark::tools {

IconSetImages read_icon_set(const std::filesystem::path& folder) {
  IconSetImages result;
  for (const IconSlot& slot : icon_slots) {
    const std::filesystem::path path = folder / slot.file_name;
    Result<std::string> file = read_file(path, max_image_bytes);
    if (!file) {
      result.error = "cannot read " + path.string() + ": " + file.error();
      return result;
    }
    const std::optional<PngSize> size = read_png_size(*file);
    if (!size) {
      result.error = path.string() + " is not a PNG image";
      return result;
    }
    if (size->width != slot.pixels || size->height != slot.pixels) {
      result.error = path.string() + " is " + std::to_string(size->width) + "x" + std::to_string(size->height) +
                     " pixels, expected " + std::to_string(slot.pixels) + "x" + std::to_string(slot.pixels);
      return result;
    }
    result.elements.push_back({std::string(slot.icns_type), std::move(*file)});
  }
  return result;
}

std::filesystem::path icns_path_for(const std::filesystem::path& folder) {
  // "a/icon.iconset/" names the same folder as "a/icon.iconset".
  std::filesystem::path path = folder;
  if (!path.has_filename()) path = path.parent_path();
  // "." or ".." would give a hidden "..icns" or "...icns" in the wrong place.
  if (path.filename() == "." || path.filename() == "..") {
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(path, error);
    if (!error) path = std::move(real);
  }
  return path.replace_extension(".icns");
}

std::optional<std::string> pack_icon_set(const std::filesystem::path& folder) {
  IconSetImages images = read_icon_set(folder);
  if (!images.error.empty()) return images.error;
  IcnsFile icns = write_icns(images.elements);
  if (!icns.bytes) return icns.error;
  const std::filesystem::path target = icns_path_for(folder);
  if (const Status written = replace_file(target, *icns.bytes, {.sync = false}); !written) return written.error();
  return std::nullopt;
}

}  // namespace vellmark::tools

/*
 * Turns an icon-set folder into one icon file: the images are read and checked in slot order,
 * packed in memory by write_icns, and written beside the folder. Each step hands its error text
 * on, and the first failure ends the run.
 */
#include "icon_set.hpp"

#include "common/file_io.hpp"
#include "common/png_header.hpp"

namespace vellmark::tools {

Result<std::vector<IcnsElement>> read_icon_set(const std::filesystem::path& folder) {
  std::vector<IcnsElement> elements;
  for (const IconSlot& slot : icon_slots) {
    const std::filesystem::path path = folder / slot.file_name;
    Result<std::string> file = read_file(path, max_image_bytes);
    if (!file) return Error{"cannot read " + path.string() + ": " + file.error()};
    const std::optional<PngSize> size = read_png_size(*file);
    if (!size) return Error{path.string() + " is not a PNG image"};
    // The slot demands an exact square, so 1024x1023 is refused for a 1024 slot.
    if (size->width != slot.pixels || size->height != slot.pixels) {
      return Error{path.string() + " is " + std::to_string(size->width) + "x" + std::to_string(size->height) +
                   " pixels, expected " + std::to_string(slot.pixels) + "x" + std::to_string(slot.pixels)};
    }
    elements.push_back({std::string(slot.icns_type), std::move(*file)});
  }
  return elements;
}

std::filesystem::path icns_path_for(const std::filesystem::path& folder) {
  // "a/icon.iconset/" names the same folder as "a/icon.iconset".
  std::filesystem::path path = folder;
  // A trailing slash leaves the filename empty, and replace_extension would then give
  // "a/icon.iconset/.icns", inside the folder.
  if (!path.has_filename()) path = path.parent_path();
  // "." or ".." would give a hidden "..icns" or "...icns" in the wrong place.
  if (path.filename() == "." || path.filename() == "..") {
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(path, error);
    if (!error) path = std::move(real);
  }
  return path.replace_extension(".icns");
}

Status pack_icon_set(const std::filesystem::path& folder) {
  // Reading and packing both finish before anything is written, so a refused set leaves an earlier
  // icon file as it was.
  const Result<std::vector<IcnsElement>> images = read_icon_set(folder);
  if (!images) return Error{images.error()};
  const Result<std::string> icns = write_icns(*images);
  if (!icns) return Error{icns.error()};
  return replace_file(icns_path_for(folder), *icns, {.sync = false});
}

}  // namespace vellmark::tools

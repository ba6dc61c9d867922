#pragma once
// A fetched picture handed to the builder as a file, as a picked one is.
#include <filesystem>
#include <string_view>

#include "common/result.hpp"

namespace vellmark::site_icon {

// A file in the temporary folder that only this user can read, holding the
// given bytes; removed when the object goes.
class PictureFile {
 public:
  static Result<PictureFile> write(std::string_view bytes);

  PictureFile(PictureFile&& other) noexcept;
  PictureFile& operator=(PictureFile&&) = delete;
  PictureFile(const PictureFile&) = delete;
  ~PictureFile();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PictureFile(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace vellmark::site_icon

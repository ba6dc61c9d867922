#pragma once
// Web files compiled into the executable, Brotli-compressed under their
// absolute paths ("/index.html"). The build generates the entry table.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shell {

struct AssetEntry {
  std::string_view path;       // absolute: "/style/style.css"
  std::string_view mime_type;  // "text/css"
  std::span<const unsigned char> compressed;
};

struct Asset {
  std::string path;  // the entry that answered
  std::string mime_type;
  std::string bytes;  // decompressed
};

class AssetStore {
 public:
  AssetStore() = default;
  explicit AssetStore(std::span<const AssetEntry> entries) : entries_(entries) {}

  const AssetEntry* find(std::string_view path) const;

  // The entry for `path`, or the first of path + ".html", path + "/index.html"
  // and "/index.html" that exists; `fell_back` tells whether the path itself
  // was missing. Nothing when not even "/index.html" is stored.
  struct Lookup {
    const AssetEntry* entry = nullptr;
    bool fell_back = false;
  };
  Lookup resolve(std::string_view path) const;

  // Decompresses an entry; nothing when its data is corrupt.
  static std::optional<std::string> decompress(const AssetEntry& entry);

  std::span<const AssetEntry> entries() const { return entries_; }

 private:
  std::span<const AssetEntry> entries_;
};

}  // namespace shell

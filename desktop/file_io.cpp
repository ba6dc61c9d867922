#include "desktop/file_io.hpp"

#include "common/hex.hpp"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include <unistd.h>

namespace vellmark::desktop {
namespace {

namespace fs = std::filesystem;

std::string errno_text(int error) { return std::generic_category().message(error); }

class CFile {
 public:
  explicit CFile(std::FILE* file) : file_(file) {}
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  ~CFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  std::FILE* get() const { return file_; }
  // Closing reports delayed write errors, so the caller must see it.
  bool close() {
    std::FILE* file = file_;
    file_ = nullptr;
    return std::fclose(file) == 0;
  }

 private:
  std::FILE* file_;
};

// A name unlikely to be in use; exclusive creation makes a clash harmless,
// it only costs another try. Starting with a dot keeps half-written files out
// of the way of programs that watch the folder for "*.desktop" or "*.png".
fs::path temporary_name(const fs::path& folder, unsigned attempt) {
  const int marker = 0;  // its address differs between processes
  std::uint64_t value = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  value ^= reinterpret_cast<std::uintptr_t>(&marker) * 0x9e3779b97f4a7c15ull;
  value ^= static_cast<std::uint64_t>(attempt) << 56;
  std::string name = ".vellmark-";
  append_hex(name, value, 16);
  return folder / (name + ".tmp");
}

}  // namespace

std::optional<std::string> read_small_file(const fs::path& path, std::size_t limit) {
  std::FILE* opened = std::fopen(path.c_str(), "rbe");
  if (opened == nullptr) return std::nullopt;
  CFile file(opened);
  std::string bytes;
  char buffer[8192];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    bytes.append(buffer, got);
    if (bytes.size() > limit) return std::nullopt;
  }
  // A folder opens but fails to read.
  if (std::ferror(file.get())) return std::nullopt;
  return bytes;
}

std::optional<std::string> replace_file(const fs::path& path, std::string_view bytes, fs::perms mode) {
  const fs::path folder = path.parent_path();
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return "cannot create the folder " + folder.string() + ": " + error.message();

  fs::path temporary;
  std::FILE* opened = nullptr;
  for (unsigned attempt = 0; opened == nullptr && attempt < 16; ++attempt) {
    temporary = temporary_name(folder, attempt);
    errno = 0;
    opened = std::fopen(temporary.c_str(), "wbxe");
    if (opened == nullptr && errno != EEXIST) {
      return "cannot write in " + folder.string() + ": " + errno_text(errno);
    }
  }
  if (opened == nullptr) return "cannot find a free temporary name in " + folder.string();
  CFile file(opened);

  std::string failure;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fflush(file.get()) != 0 ||
      ::fsync(::fileno(file.get())) != 0) {
    failure = "cannot write " + path.string() + ": " + errno_text(errno);
  }
  if (!file.close() && failure.empty()) {
    failure = "cannot write " + path.string() + ": " + errno_text(errno);
  }
  if (failure.empty()) {
    // Set outright: the process umask would otherwise decide, and the desktop
    // needs to read the file whatever it was.
    fs::permissions(temporary, mode, fs::perm_options::replace, error);
    if (error) failure = "cannot set the mode of " + path.string() + ": " + error.message();
  }
  if (failure.empty()) {
    fs::rename(temporary, path, error);
    if (error) failure = "cannot replace " + path.string() + ": " + error.message();
  }
  if (!failure.empty()) {
    fs::remove(temporary, error);
    return failure;
  }
  return std::nullopt;
}

}  // namespace vellmark::desktop

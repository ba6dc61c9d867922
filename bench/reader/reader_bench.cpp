// Throughput of the config.json reader on a file far larger than its buffer.
//
//   reader_bench [path]
//
// Without a path it writes a 1 GiB config.json (one huge ignored member)
// into a fresh temporary folder and removes it afterwards. Reads the file
// five times and prints the median throughput and the peak resident size.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/app_config.hpp"

namespace {

constexpr std::uint64_t file_size = std::uint64_t{1} << 30;
constexpr int runs = 5;

bool write_all(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Mostly plain text, as a page description or an embedded data blob would
// be, with escapes and multi-byte characters sprinkled in.
std::string member_chunk() {
  const std::string piece =
      "The quick brown fox jumps over the lazy dog; 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ "
      "abcdefghijklmnopqrstuvwxyz. Caf\xC3\xA9 \xE2\x82\xAC 5 \\\"quoted\\\" \\u00e9\\n "
      "https://example.com/path/to/resource?query=value&other=1 ";
  std::string chunk;
  while (chunk.size() < (1u << 20)) chunk += piece;
  return chunk;
}

bool write_config(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  std::string head = "{\n  \"url\": \"https://example.com/\",\n  \"icon\": \"";
  std::string tail = "\",\n  \"title\": \"Bench\"\n}\n";
  bool ok = write_all(fd, head);
  const std::string chunk = member_chunk();
  std::uint64_t written = head.size() + tail.size();
  while (ok && written + chunk.size() <= file_size) {
    ok = write_all(fd, chunk);
    written += chunk.size();
  }
  ok = ok && write_all(fd, std::string(file_size - written, 'x')) && write_all(fd, tail);
  return ::close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path folder;
  std::string path;
  if (argc > 1) {
    path = argv[1];
  } else {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/reader_bench_XXXXXX";
    if (!::mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      return 1;
    }
    folder = pattern;
    path = (folder / "config.json").string();
    std::printf("writing %s\n", path.c_str());
    if (!write_config(path)) {
      std::perror("writing config.json");
      std::filesystem::remove_all(folder);
      return 1;
    }
  }

  std::uint64_t bytes = std::filesystem::file_size(path);
  std::vector<double> rates;
  for (int i = 0; i < runs; ++i) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
      std::perror(path.c_str());
      break;
    }
    auto start = std::chrono::steady_clock::now();
    vellmark::Result<vellmark::AppConfig> got = vellmark::read_app_config(fd);
    auto stop = std::chrono::steady_clock::now();
    ::close(fd);
    if (!got) {
      std::fprintf(stderr, "read failed: %s\n", got.error().c_str());
      break;
    }
    double seconds = std::chrono::duration<double>(stop - start).count();
    rates.push_back(static_cast<double>(bytes) / 1e6 / seconds);
    std::printf("run %d: %.0f MB/s\n", i + 1, rates.back());
  }
  if (!folder.empty()) std::filesystem::remove_all(folder);
  if (rates.size() != runs) return 1;

  std::sort(rates.begin(), rates.end());
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("file: %llu bytes\nmedian throughput: %.0f MB/s\npeak RSS: %ld kB\n",
              static_cast<unsigned long long>(bytes), rates[runs / 2], usage.ru_maxrss);
  return 0;
}

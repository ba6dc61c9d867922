// What decoding a source picture costs sips, one file at a time, in process:
// the row reader as sips uses it, the same reader held to libpng alone, and
// for scale the bare inflating of the file's pixel data by zlib and by
// libdeflate.
//
//   sips_decode_bench [--runs N] PNG...
//
// Medians over N runs (15 unless given) after one untimed run, as wall time
// and as this thread's processor time, which other work on a shared machine
// disturbs less.
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "png_codec.hpp"

namespace {

using vellmark::tools::PngDecoder;
using vellmark::tools::PngRowReader;

std::uint32_t be32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The pixel data chunks' contents, joined.
std::string pixel_data(const std::string& png) {
  std::string out;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = be32(png, at);
    if (length > png.size() - at - 12) break;
    if (png.compare(at + 4, 4, "IDAT") == 0) out.append(png, at + 8, length);
    at += 12 + std::size_t{length};
  }
  return out;
}

double thread_cpu_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const std::size_t n = samples.size();
  return n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

struct Timing {
  double wall_ms;
  double cpu_ms;
};

Timing measure(int runs, const std::function<bool()>& work) {
  if (!work()) return {-1, -1};
  std::vector<double> wall, cpu;
  for (int i = 0; i < runs; ++i) {
    const double cpu_start = thread_cpu_ms();
    const auto start = std::chrono::steady_clock::now();
    work();
    wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    cpu.push_back(thread_cpu_ms() - cpu_start);
  }
  return {median(wall), median(cpu)};
}

bool decode_all(const std::string& png, PngDecoder decoder) {
  PngRowReader reader(png, decoder);
  if (!reader.error().empty()) return false;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(reader.width()) * 4);
  for (int y = 0; y < reader.height(); ++y) {
    if (!reader.read_row(row.data())) return false;
  }
  return reader.finish();
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 15;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty() || runs < 1) {
    std::fprintf(stderr, "usage: sips_decode_bench [--runs N] PNG...\n");
    return 2;
  }
  std::vector<unsigned char> inflated(256u << 20);
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string compressed = pixel_data(png);

    const Timing fastest = measure(runs, [&] { return decode_all(png, PngDecoder::fastest); });
    const Timing libpng = measure(runs, [&] { return decode_all(png, PngDecoder::libpng_only); });
    const Timing zlib = measure(runs, [&] {
      uLongf size = inflated.size();
      return uncompress(inflated.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()) ==
             Z_OK;
    });
    const Timing deflate = measure(runs, [&] {
      const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
          libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
      std::size_t size = 0;
      return libdeflate_zlib_decompress(inflater.get(), compressed.data(), compressed.size(), inflated.data(),
                                        inflated.size(), &size) == LIBDEFLATE_SUCCESS;
    });
    std::printf("%s (%zu bytes)\n", file.c_str(), png.size());
    std::printf("  median of %d runs, ms%21s %8s %8s\n", runs, "", "wall", "cpu");
    const auto line = [](const char* what, Timing t) {
      std::printf("  %-40s %8.1f %8.1f\n", what, t.wall_ms, t.cpu_ms);
    };
    line("sips row reader (as sips decodes)", fastest);
    line("sips row reader, libpng only", libpng);
    line("inflate pixel data only, zlib", zlib);
    line("inflate pixel data only, libdeflate", deflate);
  }
  return 0;
}

// Runs the built sips the way the icon stage does and checks what it wrote.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>

#include "common/glib_owner.hpp"
#include "common/png_header.hpp"
#include "decoded_cache.hpp"
#include "png_fixture.hpp"
#include "resize_request.hpp"
#include "scratch_dir.hpp"
#include "sha256.hpp"
#include "tool_run.hpp"

namespace vellmark::tools {
namespace {

using testing::bmp_bytes;
using testing::PngPicture;
using testing::run_tool;
using testing::ScratchDir;
using testing::solid_png;
using testing::ToolRun;
using testing::write_bytes;

namespace fs = std::filesystem;

ToolRun sips(const fs::path& source, int height, int width, const fs::path& target) {
  return run_tool(SIPS_TOOL_PATH,
                  {"-z", std::to_string(height), std::to_string(width), source.string(), "--out", target.string()});
}

std::optional<PngSize> png_size_at(const fs::path& path) { return read_png_size(testing::read_bytes(path)); }

struct Rgba {
  int r, g, b, a;
};

struct Decoded {
  vellmark::GObjectPtr<GdkPixbuf> pixbuf;

  int width() const { return gdk_pixbuf_get_width(pixbuf.get()); }
  int height() const { return gdk_pixbuf_get_height(pixbuf.get()); }
  bool has_alpha() const { return gdk_pixbuf_get_has_alpha(pixbuf.get()); }
  Rgba at(int x, int y) const {
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf.get()) + y * gdk_pixbuf_get_rowstride(pixbuf.get()) +
                      x * gdk_pixbuf_get_n_channels(pixbuf.get());
    return {p[0], p[1], p[2], has_alpha() ? p[3] : 255};
  }
};

Decoded decode(const fs::path& path) {
  Decoded decoded;
  decoded.pixbuf.reset(gdk_pixbuf_new_from_file(path.c_str(), nullptr));
  return decoded;
}

void expect_one_error_line(const ToolRun& run) {
  EXPECT_NE(run.exit_code, 0);
  ASSERT_FALSE(run.standard_error.empty());
  EXPECT_EQ(run.standard_error.find('\n'), run.standard_error.size() - 1) << run.standard_error;
  EXPECT_EQ(run.standard_error.rfind("sips: ", 0), 0u) << run.standard_error;
}

TEST(SipsRun, WidePictureGivesEverySquareIconSize) {
  ScratchDir dir;
  const fs::path source = dir.path() / "wide.png";
  write_bytes(source, testing::rgba_png(300, 200));
  for (int side : {1024, 512, 256, 128, 64, 32, 16}) {
    const fs::path target = dir.path() / ("icon_" + std::to_string(side) + ".png");
    const ToolRun run = sips(source, side, side, target);
    ASSERT_EQ(run.exit_code, 0) << side << ": " << run.standard_error;
    const auto size = png_size_at(target);
    ASSERT_TRUE(size) << side;
    EXPECT_EQ(size->width, static_cast<std::uint32_t>(side));
    EXPECT_EQ(size->height, static_cast<std::uint32_t>(side));
  }
}

TEST(SipsRun, FirstSizeIsHeightSecondIsWidth) {
  ScratchDir dir;
  write_bytes(dir.path() / "in.png", testing::rgba_png(64, 64));
  ASSERT_EQ(sips(dir.path() / "in.png", 20, 10, dir.path() / "out.png").exit_code, 0);
  const auto size = png_size_at(dir.path() / "out.png");
  ASSERT_TRUE(size);
  EXPECT_EQ(size->height, 20u);
  EXPECT_EQ(size->width, 10u);
}

TEST(SipsRun, PathsWithSpacesAreTakenWhole) {
  ScratchDir dir;
  fs::create_directories(dir.path() / "My Pictures" / "icon set");
  const fs::path source = dir.path() / "My Pictures" / "my icon.png";
  const fs::path target = dir.path() / "My Pictures" / "icon set" / "icon 16.png";
  write_bytes(source, testing::rgba_png(40, 40));
  const ToolRun run = sips(source, 16, 16, target);
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_TRUE(png_size_at(target));
}

// Every PNG colour type and depth comes out as 8-bit RGBA of the same colour.
TEST(SipsRun, DecodesEveryPngKind) {
  struct Case {
    const char* name;
    PngPicture picture;
    std::string pixel;
    Rgba expected;
  };
  const Case cases[] = {
      {"palette",
       {5, 3, 8, testing::png_palette, {}, std::string("\x00\x00\x00\x10\x20\xf0", 6)},
       std::string(1, '\x01'),
       {0x10, 0x20, 0xf0, 255}},
      {"palette 2-bit",
       {4, 2, 2, testing::png_palette, {}, std::string("\xff\x00\x00\x00\xff\x00", 6)},
       std::string(1, '\x55'),
       {0, 255, 0, 255}},
      {"rgb 16-bit",
       {6, 4, 16, testing::png_rgb, {}, {}},
       std::string("\x80\x00\x20\x00\xff\xff", 6),
       {0x80, 0x20, 0xff, 255}},
      {"rgba 16-bit",
       {6, 4, 16, testing::png_rgba, {}, {}},
       std::string("\x10\x00\x20\x00\x30\x00\xff\xff", 8),
       {0x10, 0x20, 0x30, 255}},
      {"grey alpha", {7, 5, 8, testing::png_grey_alpha, {}, {}}, std::string("\xc8\xff", 2), {200, 200, 200, 255}},
      {"grey alpha 16-bit",
       {7, 5, 16, testing::png_grey_alpha, {}, {}},
       std::string("\x64\x00\xff\xff", 4),
       {100, 100, 100, 255}},
      {"grey 1-bit", {8, 2, 1, testing::png_grey, {}, {}}, std::string(1, '\xff'), {255, 255, 255, 255}},
      {"rgb", {3, 9, 8, testing::png_rgb, {}, {}}, std::string("\x01\x02\x03", 3), {1, 2, 3, 255}},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = dir.path() / "source.png";
    const fs::path target = dir.path() / "target.png";
    write_bytes(source, solid_png(c.picture, c.pixel));
    const ToolRun run = sips(source, 32, 32, target);
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    const Decoded out = decode(target);
    ASSERT_TRUE(out.pixbuf);
    ASSERT_TRUE(out.has_alpha());
    const Rgba got = out.at(16, 16);
    EXPECT_NEAR(got.r, c.expected.r, 1);
    EXPECT_NEAR(got.g, c.expected.g, 1);
    EXPECT_NEAR(got.b, c.expected.b, 1);
    EXPECT_EQ(got.a, c.expected.a);
  }
}

// A picture of varied pixels, partly transparent, stored plain and interlaced.
struct VariedPicture {
  PngPicture picture{13, 9, 8, testing::png_rgba, {}, {}};
  VariedPicture() {
    for (std::uint32_t i = 0; i < picture.width * picture.height; ++i) {
      picture.pixels += {static_cast<char>(i * 7), static_cast<char>(255 - i * 3), static_cast<char>(i * i),
                         static_cast<char>(1 + i * 11 % 255)};
    }
  }
};

// At its own size a picture comes out unchanged, however it was stored; at
// another size, storage makes no difference either.
TEST(SipsRun, InterlacedAndPlainGiveTheSamePixels) {
  const VariedPicture picture;
  ScratchDir dir;
  write_bytes(dir.path() / "plain.png", testing::encode_png(picture.picture));
  write_bytes(dir.path() / "interlaced.png", testing::encode_interlaced_png(picture.picture));

  for (const char* name : {"plain.png", "interlaced.png"}) {
    SCOPED_TRACE(name);
    const ToolRun run = sips(dir.path() / name, 9, 13, dir.path() / "same.png");
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    const Decoded out = decode(dir.path() / "same.png");
    ASSERT_TRUE(out.pixbuf);
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < 13; ++x) {
        const auto* want = reinterpret_cast<const unsigned char*>(picture.picture.pixels.data()) + (y * 13 + x) * 4;
        const Rgba got = out.at(x, y);
        ASSERT_EQ(got.r, want[0]) << x << "," << y;
        ASSERT_EQ(got.g, want[1]) << x << "," << y;
        ASSERT_EQ(got.b, want[2]) << x << "," << y;
        ASSERT_EQ(got.a, want[3]) << x << "," << y;
      }
    }
  }

  ASSERT_EQ(sips(dir.path() / "plain.png", 4, 6, dir.path() / "plain small.png").exit_code, 0);
  ASSERT_EQ(sips(dir.path() / "interlaced.png", 4, 6, dir.path() / "interlaced small.png").exit_code, 0);
  EXPECT_EQ(testing::read_bytes(dir.path() / "plain small.png"),
            testing::read_bytes(dir.path() / "interlaced small.png"));
}

TEST(SipsRun, RefusesWhatItCannotUse) {
  ScratchDir dir;
  const std::string png = testing::rgba_png(8, 8);
  write_bytes(dir.path() / "picture.png", png);
  // A real image the decoder could read, but not a PNG.
  write_bytes(dir.path() / "bitmap.png", bmp_bytes());
  write_bytes(dir.path() / "notes.png", "just some text\n");
  write_bytes(dir.path() / "empty.png", "");
  write_bytes(dir.path() / "cut.png", png.substr(0, png.size() / 2));
  // All pixel data there, but the end chunk missing.
  write_bytes(dir.path() / "no end.png", png.substr(0, png.size() - 12));
  // One byte changed inside the compressed pixel data, after signature,
  // header chunk and the pixel chunk's length and type.
  std::string damaged = png;
  damaged[8 + 25 + 8 + 2] ^= 0x10;
  write_bytes(dir.path() / "damaged.png", damaged);
  fs::create_directory(dir.path() / "folder.png");
  // A valid header claiming an interlaced 40000 x 40000 picture: refused
  // before the 6 GB such a picture would need is taken.
  std::string huge = png;
  const auto put32 = [&huge](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) huge[at + i] = static_cast<char>(value >> (24 - 8 * i));
  };
  put32(16, 40000);
  put32(20, 40000);
  huge[28] = 1;  // interlaced
  put32(29, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(huge.data() + 12), 17)));
  write_bytes(dir.path() / "huge.png", huge);
  // A good picture followed by more bytes than sips reads at all; sparse,
  // so the test writes next to nothing.
  write_bytes(dir.path() / "oversized.png", png);
  fs::resize_file(dir.path() / "oversized.png", max_source_bytes + 1);

  struct Case {
    const char* name;
    fs::path source;
    fs::path target;
    const char* says = "";  // how the line ends, where it matters
  };
  const fs::path out = dir.path() / "out.png";
  const Case cases[] = {
      {"not a PNG", dir.path() / "bitmap.png", out},
      {"text", dir.path() / "notes.png", out},
      {"empty file", dir.path() / "empty.png", out},
      {"truncated PNG", dir.path() / "cut.png", out},
      {"end chunk missing", dir.path() / "no end.png", out},
      {"damaged pixel data", dir.path() / "damaged.png", out},
      {"huge interlaced header", dir.path() / "huge.png", out},
      {"file above the size limit", dir.path() / "oversized.png", out, ": larger than 268435456 bytes\n"},
      {"missing source", dir.path() / "nowhere.png", out, ": No such file or directory\n"},
      {"folder as source", dir.path() / "folder.png", out, ": Is a directory\n"},
      {"target folder missing", dir.path() / "picture.png", dir.path() / "no such" / "out.png"},
      {"target is a folder", dir.path() / "picture.png", dir.path() / "folder.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = sips(c.source, 16, 16, c.target);
    expect_one_error_line(run);
    if (*c.says) {
      EXPECT_TRUE(run.standard_error.starts_with("sips: cannot read ")) << run.standard_error;
      EXPECT_TRUE(run.standard_error.ends_with(c.says)) << run.standard_error;
    }
    EXPECT_FALSE(fs::exists(out));
  }
  // Nothing half-written left beside the targets either.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"bitmap.png", "cut.png", "damaged.png", "empty.png", "folder.png",
                                             "huge.png", "no end.png", "notes.png", "oversized.png", "picture.png"}));
}

// A header may claim an interlaced picture of the largest accepted size while
// the file holds next to no pixel data: sips refuses it without first
// filling the gigabyte such a picture would take (it used to).
TEST(SipsRun, HugeInterlacedHeaderWithLittleDataTakesLittleMemory) {
  ScratchDir dir;
  std::string png = testing::rgba_png(8, 8);
  const auto put32 = [&png](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(value >> (24 - 8 * i));
  };
  put32(16, 16384);
  put32(20, 16384);
  png[28] = 1;  // interlaced
  put32(29, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
  write_bytes(dir.path() / "claims much.png", png);

  // In a child of our own, so that its children's peak memory is this run's alone.
  const pid_t child = ::fork();
  if (child == 0) {
    const ToolRun run = sips(dir.path() / "claims much.png", 16, 16, dir.path() / "out.png");
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const long mib = usage.ru_maxrss / 1024;
    ::_exit(run.exit_code == 1 && run.standard_error.find("larger than an icon needs") != std::string::npos
                ? static_cast<int>(std::min(mib, 254L))
                : 255);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 255) << "sips did not refuse the file";
  EXPECT_LT(WEXITSTATUS(status), 200) << "peak memory in MiB";
  EXPECT_FALSE(fs::exists(dir.path() / "out.png"));
}

// A picture larger than any icon needs is refused from its header, with a
// line that says so; the largest one taken still resizes.
TEST(SipsRun, APictureLargerThanAnIconNeedsIsRefused) {
  ScratchDir dir;
  struct Case {
    int width, height;
    bool taken;
  } cases[] = {{4096, 1, true}, {4097, 1, false}, {1, 4097, false}, {4096, 4096, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    write_bytes(dir.path() / "big.png", testing::rgba_png(c.width, c.height));
    const ToolRun run = sips(dir.path() / "big.png", 16, 16, dir.path() / "out.png");
    EXPECT_EQ(run.exit_code, c.taken ? 0 : 1) << run.standard_error;
    if (!c.taken) {
      EXPECT_NE(run.standard_error.find("larger than an icon needs: at most 4096 pixels a side"), std::string::npos)
          << run.standard_error;
    }
    EXPECT_EQ(fs::exists(dir.path() / "out.png"), c.taken);
    fs::remove(dir.path() / "out.png");
  }
}

// A chunk whose length says more than the whole file holds is refused from
// its length alone (found by fuzzing: libpng took and cleared 1.9 GB for an
// sPLT chunk of a 200-byte file, for 11 s, before finding the file cut short).
TEST(SipsRun, ChunkLongerThanTheFileIsRefusedFromItsLength) {
  ScratchDir dir;
  const std::string png = testing::rgba_png(8, 8);
  // Signature and header chunk, then a chunk claiming 0x73737373 bytes.
  std::string claim = png.substr(0, 33) + std::string("\x73\x73\x73\x73sPLT", 8) + "sss";
  write_bytes(dir.path() / "long chunk.png", claim);
  const ToolRun run = sips(dir.path() / "long chunk.png", 16, 16, dir.path() / "out.png");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.standard_error.find("a chunk is longer than the file"), std::string::npos) << run.standard_error;
  EXPECT_FALSE(fs::exists(dir.path() / "out.png"));
}

TEST(SipsRun, BadCommandLineFailsWithOneLine) {
  expect_one_error_line(run_tool(SIPS_TOOL_PATH, {}));
  expect_one_error_line(run_tool(SIPS_TOOL_PATH, {"-z", "0", "16", "a.png", "--out", "b.png"}));
}

// A 1024 picture of one-pixel stripes, shrunk to 16: a sampling scaler picks
// all black or all white; a filtering one gives the average.
TEST(SipsRun, LargeReductionAveragesFineDetail) {
  struct Case {
    const char* name;
    std::string dark;  // RGBA of the odd columns
    Rgba expected;
  };
  const Case cases[] = {
      {"black and white", std::string("\x00\x00\x00\xff", 4), {127, 127, 127, 255}},
      // Transparent pixels must not darken the colour, only thin the alpha.
      {"white and clear", std::string("\x00\x00\x00\x00", 4), {255, 255, 255, 127}},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngPicture picture{1024, 1024, 8, testing::png_rgba, {}, {}};
    std::string row;
    for (int x = 0; x < 1024; ++x) row += x % 2 == 0 ? std::string("\xff\xff\xff\xff", 4) : c.dark;
    for (int y = 0; y < 1024; ++y) picture.pixels += row;
    write_bytes(dir.path() / "stripes.png", testing::encode_png(picture));

    const ToolRun run = sips(dir.path() / "stripes.png", 16, 16, dir.path() / "small.png");
    ASSERT_EQ(run.exit_code, 0) << run.standard_error;
    const Decoded out = decode(dir.path() / "small.png");
    ASSERT_TRUE(out.pixbuf);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const Rgba got = out.at(x, y);
        ASSERT_NEAR(got.r, c.expected.r, 3) << x << "," << y;
        ASSERT_NEAR(got.g, c.expected.g, 3) << x << "," << y;
        ASSERT_NEAR(got.b, c.expected.b, 3) << x << "," << y;
        ASSERT_NEAR(got.a, c.expected.a, 3) << x << "," << y;
      }
    }
  }
}

// Noise, so that the file is large enough to be worth keeping decoded.
std::string noise_png(std::uint32_t shade) {
  PngPicture picture{400, 400, 16, testing::png_rgba, {}, {}};
  std::uint32_t state = 12345 + shade;
  picture.pixels.resize(std::size_t{400} * 400 * 8);
  for (char& byte : picture.pixels) {
    state = state * 1664525U + 1013904223U;
    byte = static_cast<char>(state >> 24);
  }
  std::string png = testing::encode_png(picture);
  EXPECT_GE(png.size(), min_kept_source_bytes);
  return png;
}

// The same picture grown to `length` bytes by a text chunk before its end,
// so that two different pictures can have one length.
std::string padded_png(std::string png, std::size_t length) {
  constexpr std::size_t end_chunk = 12, chunk_overhead = 12;
  const std::string keyword("pad\0", 4);
  EXPECT_GE(length, png.size() + chunk_overhead + keyword.size());
  const std::string text = keyword + std::string(length - png.size() - chunk_overhead - keyword.size(), 'x');
  png.insert(png.size() - end_chunk, testing::png_chunk("tEXt", text));
  return png;
}

std::uint32_t crc32_of(std::string_view bytes) {
  return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// The bytes `make(patch)` for a four-byte patch chosen so that their CRC-32
// is `wanted`, if there is one. CRC-32 is affine in the message bits, so
// the patch is solved for bit by bit, as a forger would.
std::optional<std::string> with_crc32(const std::function<std::string(std::uint32_t)>& make, std::uint32_t wanted) {
  const std::uint32_t base = crc32_of(make(0));
  // Per pivot bit of the CRC change: the change and the patch bits giving it.
  std::array<std::uint32_t, 32> change{}, patch{};
  for (int bit = 0; bit < 32; ++bit) {
    std::uint32_t v = crc32_of(make(std::uint32_t{1} << bit)) ^ base, p = std::uint32_t{1} << bit;
    for (int pivot = 31; pivot >= 0 && v != 0; --pivot) {
      if ((v >> pivot & 1) == 0) continue;
      if (change[pivot] == 0) {
        change[pivot] = v;
        patch[pivot] = p;
        break;
      }
      v ^= change[pivot];
      p ^= patch[pivot];
    }
  }
  std::uint32_t rest = wanted ^ base, found = 0;
  for (int pivot = 31; pivot >= 0; --pivot) {
    if ((rest >> pivot & 1) == 0) continue;
    if (change[pivot] == 0) return std::nullopt;
    rest ^= change[pivot];
    found ^= patch[pivot];
  }
  std::string bytes = make(found);
  if (crc32_of(bytes) != wanted) return std::nullopt;
  return bytes;
}

void put_le32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Points XDG_RUNTIME_DIR at a folder, or nowhere, for one scope.
class RuntimeFolderVariable {
 public:
  RuntimeFolderVariable() {
    if (const char* before = std::getenv("XDG_RUNTIME_DIR")) saved_ = before;
  }
  ~RuntimeFolderVariable() {
    if (saved_)
      ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
  }
  RuntimeFolderVariable(const RuntimeFolderVariable&) = delete;
  RuntimeFolderVariable& operator=(const RuntimeFolderVariable&) = delete;
  void set(const std::optional<fs::path>& folder) {
    if (folder)
      ::setenv("XDG_RUNTIME_DIR", folder->c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
  }

 private:
  std::optional<std::string> saved_;
};

// A folder made as a session makes the runtime folder: the user's own,
// closed to everyone else.
void make_private_folder(const fs::path& folder) {
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all);
}

// Every name under `folder`, links not followed, with what each is.
std::vector<std::string> tree(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const fs::file_status status = entry.symlink_status();
    names.push_back(fs::relative(entry.path(), folder).string() + " " +
                    std::to_string(static_cast<int>(status.type())) + " " +
                    std::to_string(static_cast<int>(status.permissions())));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// An icon set is ten runs on one picture: the first keeps the decoded
// picture in the user's runtime folder and the others start from it. What
// they write must be exactly what a run without it writes, and a changed or
// damaged copy must never show.
TEST(SipsRun, RunsFromAKeptDecodedPictureWriteWhatADecodingRunWrites) {
  ScratchDir dir;
  const fs::path runtime = dir.path() / "runtime";
  const fs::path kept = runtime / "vellmark-sips" / "last-decoded-picture";
  fs::create_directories(runtime);
  // As a session makes it: the user's own, closed to everyone else.
  fs::permissions(runtime, fs::perms::owner_all);
  const char* before = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = before ? before : "";
  auto runtime_folder = [&](bool set) {
    if (set)
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
  };
  auto resized = [&](int side) {
    const fs::path target = dir.path() / "out.png";
    const ToolRun run = sips(dir.path() / "in.png", side, side, target);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    return testing::read_bytes(target);
  };

  const struct {
    const char* step;
    int shade;                // the source picture
    const char* damage = "";  // written over the kept copy first
    std::size_t length = 0;   // when set, the source is padded to this many bytes
  } steps[] = {
      {"first run keeps the picture", 0},
      {"second run starts from it", 0},
      {"a changed picture is decoded afresh", 7},
      {"a cut kept copy is not used", 7, "VMRGBA02\0\0"},
      {"a padded picture is decoded afresh", 7, "", 1400000},
      {"another picture of the same length is decoded afresh", 9, "", 1400000},
  };
  std::string last_small;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    const std::string source = noise_png(static_cast<std::uint32_t>(step.shade));
    write_bytes(dir.path() / "in.png", step.length ? padded_png(source, step.length) : source);
    if (*step.damage) write_bytes(kept, step.damage);
    runtime_folder(false);
    const std::string expected_small = resized(16);
    const std::string expected_larger = resized(64);
    runtime_folder(true);
    EXPECT_EQ(resized(16), expected_small);
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(resized(16), expected_small);
    EXPECT_EQ(resized(64), expected_larger);
    last_small = expected_small;
  }
  // And the runs after the first do start from the kept copy: one whose
  // pixels were changed behind its back shows.
  std::string copy = testing::read_bytes(kept);
  for (std::size_t at = copy.size() / 2; at < copy.size(); ++at) copy[at] = static_cast<char>(~copy[at]);
  write_bytes(kept, copy);
  EXPECT_NE(resized(16), last_small);
  if (before)
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
}

// A source forged to the kept picture's length and CRC-32 is a different
// file, and must not be given the kept picture's pixels (it was): a PNG of
// other pixels is decoded, and a file that is no PNG at all is refused.
TEST(SipsRun, ASourceForgedToTheKeptCopysLengthAndChecksumIsNotGivenItsPixels) {
  constexpr std::size_t length = 1400000;
  const std::string original = padded_png(noise_png(7), length);
  // Another picture of four bytes less, and four chosen bytes after its end
  // chunk, where decoders stop reading.
  const std::string other = padded_png(noise_png(9), length - 4) + "....";
  const auto other_png = [&other](std::uint32_t patch) {
    std::string bytes = other;
    put_le32(bytes, bytes.size() - 4, patch);
    return bytes;
  };
  // The original with its signature spoilt and its last four bytes chosen.
  const auto not_png = [&original](std::uint32_t patch) {
    std::string bytes = original;
    bytes[0] = 'X';
    put_le32(bytes, bytes.size() - 4, patch);
    return bytes;
  };
  const struct {
    const char* name;
    std::function<std::string(std::uint32_t)> forge;
    bool is_png;
  } cases[] = {
      {"a PNG of other pixels", other_png, true},
      {"a file that is no PNG", not_png, false},
  };

  ScratchDir dir;
  RuntimeFolderVariable runtime_variable;
  const fs::path runtime = dir.path() / "runtime";
  make_private_folder(runtime);
  const fs::path source = dir.path() / "in.png", target = dir.path() / "out.png";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> forged = with_crc32(c.forge, crc32_of(original));
    ASSERT_TRUE(forged) << "no patch gives the checksum";
    ASSERT_EQ(forged->size(), original.size());
    ASSERT_NE(*forged, original);

    runtime_variable.set(std::nullopt);
    write_bytes(source, *forged);
    const ToolRun decoded = sips(source, 16, 16, target);
    const std::string expected = decoded.exit_code == 0 ? testing::read_bytes(target) : "";
    fs::remove(target);
    ASSERT_EQ(decoded.exit_code == 0, c.is_png) << decoded.standard_error;

    // The original is decoded and kept; then the forgery takes its place.
    runtime_variable.set(runtime);
    write_bytes(source, original);
    ASSERT_EQ(sips(source, 16, 16, target).exit_code, 0);
    const std::string original_small = testing::read_bytes(target);
    fs::remove(target);
    ASSERT_TRUE(fs::exists(runtime / "vellmark-sips" / "last-decoded-picture"));
    write_bytes(source, *forged);
    const ToolRun run = sips(source, 16, 16, target);
    if (c.is_png) {
      ASSERT_EQ(run.exit_code, 0) << run.standard_error;
      EXPECT_TRUE(testing::read_bytes(target) == expected) << "not what decoding the forgery gives";
      EXPECT_TRUE(testing::read_bytes(target) != original_small) << "the kept picture's pixels";
    } else {
      expect_one_error_line(run);
      EXPECT_NE(run.standard_error.find("not a PNG image"), std::string::npos) << run.standard_error;
      EXPECT_FALSE(fs::exists(target));
    }
    fs::remove(target);
  }
}

// The kept copy is read and written only in the user's runtime folder when
// that is theirs alone (owned by them, mode 0700, not a link), and only in a
// folder of the same kind in it, never through a link: a copy planted where
// another user could put it must not show, and no copy may be written
// there. Each case lays out a runtime folder holding a planted copy, a sound
// copy for the source with its pixels changed.
TEST(SipsRun, AKeptCopyOutsideTheUsersOwnFoldersIsNeitherReadNorWritten) {
  ScratchDir dir;
  RuntimeFolderVariable runtime_variable;
  const fs::path source = dir.path() / "in.png", target = dir.path() / "out.png";
  write_bytes(source, noise_png(3));
  auto small = [&] {
    const ToolRun run = sips(source, 16, 16, target);
    EXPECT_EQ(run.exit_code, 0) << run.standard_error;
    std::string bytes = testing::read_bytes(target);
    fs::remove(target);
    return bytes;
  };
  runtime_variable.set(std::nullopt);
  const std::string decoded = small();

  // The planted copy: what sips keeps for the source, its pixels inverted.
  const fs::path own = dir.path() / "own";
  make_private_folder(own);
  runtime_variable.set(own);
  ASSERT_EQ(small(), decoded);
  std::string planted = testing::read_bytes(own / "vellmark-sips" / "last-decoded-picture");
  for (std::size_t at = planted.size() / 2; at < planted.size(); ++at) planted[at] = static_cast<char>(~planted[at]);
  // It does show from the user's own folders, so each case below refuses
  // it for where it lies alone.
  write_bytes(own / "vellmark-sips" / "last-decoded-picture", planted);
  ASSERT_NE(small(), decoded);

  const passwd* nobody = ::getpwnam("nobody");
  const bool can_give_away = ::geteuid() == 0 && nobody != nullptr;
  const auto give_away = [nobody](const fs::path& path) {
    ASSERT_EQ(::lchown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << path;
  };
  constexpr fs::perms private_mode = fs::perms::owner_all;
  constexpr fs::perms shared_mode = fs::perms::all | fs::perms::sticky_bit;  // 1777, as /tmp
  // Lays out runtime/vellmark-sips/last-decoded-picture holding the planted
  // copy, each made private and the user's own.
  const auto lay_out = [&planted](const fs::path& runtime) {
    make_private_folder(runtime / "vellmark-sips");
    fs::permissions(runtime, fs::perms::owner_all);
    write_bytes(runtime / "vellmark-sips" / "last-decoded-picture", planted);
    fs::permissions(runtime / "vellmark-sips" / "last-decoded-picture", fs::perms::owner_read | fs::perms::owner_write);
  };
  const struct {
    const char* name;
    // Spoils the laid-out folder `root` / "runtime" in one way; the answer
    // is what XDG_RUNTIME_DIR names.
    std::function<fs::path(const fs::path&)> spoil;
    bool needs_root;
    // Whether a copy of the user's own may be written after all, in place of
    // the planted one (its folders being the user's).
    bool may_keep = false;
  } cases[] = {
      {"runtime folder of mode 1777",
       [&](const fs::path& root) {
         fs::permissions(root / "runtime", shared_mode);
         return root / "runtime";
       },
       false},
      {"runtime folder of mode 0750",
       [&](const fs::path& root) {
         fs::permissions(root / "runtime", private_mode | fs::perms::group_read | fs::perms::group_exec);
         return root / "runtime";
       },
       false},
      {"runtime folder of another user",
       [&](const fs::path& root) {
         give_away(root / "runtime");
         return root / "runtime";
       },
       true},
      {"runtime folder named through a link",
       [&](const fs::path& root) {
         fs::create_directory_symlink(root / "runtime", root / "link");
         return root / "link";
       },
       false},
      {"kept folder of mode 1777",
       [&](const fs::path& root) {
         fs::permissions(root / "runtime" / "vellmark-sips", shared_mode);
         return root / "runtime";
       },
       false},
      {"kept folder of another user",
       [&](const fs::path& root) {
         give_away(root / "runtime" / "vellmark-sips");
         return root / "runtime";
       },
       true},
      {"kept folder is a link",
       [&](const fs::path& root) {
         fs::rename(root / "runtime" / "vellmark-sips", root / "elsewhere");
         fs::create_directory_symlink(root / "elsewhere", root / "runtime" / "vellmark-sips");
         return root / "runtime";
       },
       false},
      {"kept file is a link",
       [&](const fs::path& root) {
         fs::rename(root / "runtime" / "vellmark-sips" / "last-decoded-picture", root / "elsewhere");
         fs::create_symlink(root / "elsewhere", root / "runtime" / "vellmark-sips" / "last-decoded-picture");
         return root / "runtime";
       },
       false, true},
      {"kept file of another user",
       [&](const fs::path& root) {
         give_away(root / "runtime" / "vellmark-sips" / "last-decoded-picture");
         return root / "runtime";
       },
       true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && !can_give_away) {
      std::cout << "skipped without root: " << c.name << '\n';
      continue;
    }
    const fs::path root = dir.path() / c.name;
    lay_out(root / "runtime");
    runtime_variable.set(c.spoil(root));
    const std::vector<std::string> before = tree(root);
    for (const char* run : {"first run", "second run"}) EXPECT_TRUE(small() == decoded) << run << ": planted pixels";
    // Whatever the run wrote, the planted copy is as it was, wherever it lies.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const bool own_copy = c.may_keep && entry.path() == root / "runtime" / "vellmark-sips" / "last-decoded-picture";
      if (entry.is_regular_file() && !entry.is_symlink() && !own_copy) {
        EXPECT_TRUE(testing::read_bytes(entry.path()) == planted) << entry.path() << " was written";
      }
    }
    if (!c.may_keep) {
      EXPECT_EQ(tree(root), before);
    }
  }
}

}  // namespace
}  // namespace vellmark::tools

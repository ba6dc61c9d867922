// The kept picture is taken only for a source that is still a PNG of its
// size, whatever the digest says: the check stands on its own, should a
// kept file ever name bytes that are not the picture's.
#include "decoded_cache.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>

#include "png_fixture.hpp"
#include "scratch_dir.hpp"
#include "sha256.hpp"

namespace vellmark::tools {
namespace {

namespace fs = std::filesystem;

void put_be32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// The header chunk's CRC put right after a change to it.
void fix_header_crc(std::string& png) {
  put_be32(png, 29, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
}

TEST(DecodedCache, TakesTheKeptPictureOnlyForAPngOfItsSize) {
  const std::string png = testing::rgba_png(3, 2);
  const RgbaImage picture{3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 0x5a)};
  const struct {
    const char* name;
    std::function<void(std::string&)> change;  // to the source, before its picture is kept
    bool found;
  } cases[] = {
      {"a PNG of the picture's size", [](std::string&) {}, true},
      {"no PNG signature", [](std::string& bytes) { bytes[1] = 'Q'; }, false},
      {"a header of another width",
       [](std::string& bytes) {
         put_be32(bytes, 16, 4);
         fix_header_crc(bytes);
       },
       false},
      {"a header of another height",
       [](std::string& bytes) {
         put_be32(bytes, 20, 3);
         fix_header_crc(bytes);
       },
       false},
      {"a damaged header", [](std::string& bytes) { bytes[24] ^= 1; }, false},
      {"another chunk first",
       [](std::string& bytes) {
         bytes.replace(12, 4, "IHDX");
         fix_header_crc(bytes);
       },
       false},
      {"cut within the header", [](std::string& bytes) { bytes.resize(30); }, false},
  };
  testing::ScratchDir dir;
  const FileDescriptor folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folder.valid());
  const fs::path source = dir.path() / "source.png";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = png;
    c.change(bytes);
    testing::write_bytes(source, bytes);
    keep_decoded(folder, bytes, picture);
    const std::optional<KeptPicture> kept = find_decoded(folder, source.c_str());
    EXPECT_EQ(kept.has_value(), c.found);
    if (kept) {
      EXPECT_EQ(kept->picture.width, 3);
      EXPECT_EQ(kept->picture.height, 2);
      EXPECT_EQ(kept->picture.pixels[23], 0x5a);
    }
    // And never for other bytes of the same length.
    bytes.back() ^= 1;
    testing::write_bytes(source, bytes);
    EXPECT_FALSE(find_decoded(folder, source.c_str()));
  }
}

}  // namespace
}  // namespace vellmark::tools

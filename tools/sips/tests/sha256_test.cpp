// The hash as sips uses it against GLib's, an independent implementation, on lengths
// around every place the padding changes shape, fed whole and in pieces.
#include "sha256.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vellmark::tools {
namespace {

std::string glib_sha256(std::string_view bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()), static_cast<gssize>(bytes.size()));
  std::string digest(32, '\0');
  gsize size = digest.size();
  g_checksum_get_digest(checksum, reinterpret_cast<guint8*>(digest.data()), &size);
  g_checksum_free(checksum);
  return digest;
}

std::string ours(std::string_view bytes, std::size_t piece) {
  Sha256 hash;
  for (std::size_t at = 0; at < bytes.size(); at += piece) hash.update(bytes.substr(at, piece));
  const Sha256Digest digest = hash.finish();
  return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

TEST(Sha256, MatchesAnIndependentImplementation) {
  std::string bytes(3 << 20, '\0');
  std::uint32_t state = 1;
  for (char& byte : bytes) {
    state = state * 1664525U + 1013904223U;
    byte = static_cast<char>(state >> 24);
  }
  // 55, 56 and 64 bytes are where the length stops fitting in the last block.
  for (const std::size_t length : {0, 1, 3, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 3 << 20}) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{100000}}) {
      if (length > 4096 && piece < 64) continue;  // byte by byte adds nothing at this length but time
      SCOPED_TRACE(::testing::Message() << length << " bytes in pieces of " << piece);
      const std::string_view message = std::string_view(bytes).substr(0, length);
      EXPECT_EQ(ours(message, piece), glib_sha256(message));
    }
  }
  // And one digest known by heart, in case both were wrong alike.
  const std::string abc = ours("abc", 3);
  EXPECT_EQ(static_cast<unsigned char>(abc[0]), 0xbaU);
  EXPECT_EQ(static_cast<unsigned char>(abc[31]), 0xadU);
}

}  // namespace
}  // namespace vellmark::tools

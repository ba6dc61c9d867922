#pragma once
// Text compressed as the asset embedder stores it, for store fixtures.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::vector<unsigned char> packed(const std::string& text) {
  size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::vector<unsigned char> out(size);
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

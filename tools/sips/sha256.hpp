#pragma once
// SHA-256 on the processor's SHA instructions. The kept decoded picture is
// found by the SHA-256 of its whole source, hashed afresh on every run: at
// the 250 MB/s of a plain implementation that costs about what decoding the
// picture again costs, while the instructions hash several times faster.
// Where the processor lacks them, nothing is kept (see decoded_cache.hpp).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vellmark::tools {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Whether this processor has the SHA, SSSE3 and SSE4.1 instructions Sha256 needs.
bool sha256_instructions_available();

// Only where sha256_instructions_available().
class Sha256 {
 public:
  void update(std::string_view bytes);
  Sha256Digest finish();

 private:
  std::array<std::uint32_t, 8> state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pending_bytes_ = 0;
  std::uint64_t total_bytes_ = 0;
};

}  // namespace vellmark::tools

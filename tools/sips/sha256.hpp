#pragma once
// SHA-256 through nettle, whose x86-64 build picks the processor's SHA
// instructions where it has them. The kept decoded picture is found by the
// SHA-256 of its whole source, hashed afresh on every run, so the hash must
// cost far less than decoding the picture again.
#include <array>
#include <cstdint>
#include <string_view>

#include <nettle/sha2.h>

namespace vellmark::tools {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256() { sha256_init(&context_); }
  void update(std::string_view bytes);
  Sha256Digest finish();

 private:
  sha256_ctx context_{};
};

}  // namespace vellmark::tools

/*
 * Hashes bytes piece by piece through one nettle context; taking the digest also resets that
 * context.
 */
#include "sha256.hpp"

namespace vellmark::tools {

void Sha256::update(std::string_view bytes) {
  sha256_update(&context_, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  sha256_digest(&context_, digest.size(), digest.data());
  return digest;
}

}  // namespace vellmark::tools

/*
 * Looks entries up by exact path, falls back to likely pages, and unpacks a chosen entry with
 * Brotli. A Lookup points into entries_, so it is good only as long as those entries are.
 */
#include "shell/asset_store.hpp"

#include <brotli/decode.h>

namespace shell {

const AssetEntry* AssetStore::find(std::string_view path) const {
  for (const auto& entry : entries_) {
    if (entry.path == path) return &entry;
  }
  return nullptr;
}

AssetStore::Lookup AssetStore::resolve(std::string_view path) const {
  if (const auto* entry = find(path)) return {entry, false};
  std::string base(path);
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // For "/docs/" this tries "/docs.html", "/docs/index.html" and then "/index.html", so a null
  // entry means that even the root page is missing.
  for (const std::string& candidate : {base + ".html", base + "/index.html", std::string("/index.html")}) {
    if (const auto* entry = find(candidate)) return {entry, true};
  }
  return {nullptr, true};
}

std::optional<std::string> AssetStore::decompress(const AssetEntry& entry) {
  std::string out;
  auto* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  size_t available_in = entry.compressed.size();
  const uint8_t* next_in = entry.compressed.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  uint8_t buffer[16384];
  // Each pass yields at most 16384 bytes. Input that ends early gives NEEDS_MORE_INPUT, which
  // leaves the loop and counts as failure below.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    size_t available_out = sizeof buffer;
    uint8_t* next_out = buffer;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<char*>(buffer), sizeof buffer - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

}  // namespace shell

// The strict version parser and its order on any texts. A version it accepts
// is written in exactly one way, so writing the parts back gives the text; the
// order is a total order: reflexive, antisymmetric, transitive, and "equal"
// only for the same text.
#include <compare>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "maker/updates/semver.hpp"
#include "maker/updates/update_check.hpp"

namespace {

using vellmark::updates::compare_versions;
using vellmark::updates::parse_version;
using vellmark::updates::Version;

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "." : "") + parts[i];
  return out;
}

std::string written(const Version& v) {
  std::string out = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  if (!v.pre_release.empty()) out += "-" + joined(v.pre_release);
  if (!v.build.empty()) out += "+" + joined(v.build);
  return out;
}

std::strong_ordering reversed(std::strong_ordering order) { return 0 <=> order; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Up to three texts, separated by line feeds.
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view texts[3];
  std::optional<Version> versions[3];
  std::size_t from = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = input.find('\n', from);
    texts[i] = input.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
    versions[i] = parse_version(texts[i]);
    if (versions[i]) {
      if (written(*versions[i]) != texts[i]) std::abort();
      if (compare_versions(*versions[i], *versions[i]) != 0) std::abort();
    }
    if (end == std::string_view::npos) {
      from = input.size();
    } else {
      from = end + 1;
    }
  }

  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const bool newer = vellmark::updates::announces_newer(texts[i], texts[j]);
      if (!versions[i] || !versions[j]) {
        if (newer) std::abort();
        continue;
      }
      const auto order = compare_versions(*versions[i], *versions[j]);
      if (reversed(order) != compare_versions(*versions[j], *versions[i])) std::abort();
      if ((order == 0) != (texts[i] == texts[j])) std::abort();
      if (newer != (order > 0)) std::abort();
    }
  }
  if (versions[0] && versions[1] && versions[2]) {
    const auto ab = compare_versions(*versions[0], *versions[1]);
    const auto bc = compare_versions(*versions[1], *versions[2]);
    if (ab == bc && ab != 0 && compare_versions(*versions[0], *versions[2]) != ab) std::abort();
  }
  return 0;
}

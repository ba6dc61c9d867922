/*
 * Splits a version text into numbers and identifier lists, and orders two parsed versions. Parsing
 * cuts from the right: build metadata, then pre-release, then the three numbers; one bad piece
 * makes the whole result empty. Comparison goes through the parts from the left and stops at the
 * first difference. It expects lists that passed the parser, where no identifier is empty.
 */
#include "maker/updates/semver.hpp"

#include <algorithm>
#include <charconv>

namespace vellmark::updates {
namespace {

// True for an empty text too; `core_number` and `identifiers` rule that out before they ask.
bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_chars(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
  });
}

bool leading_zero(std::string_view digits) { return digits.size() > 1 && digits[0] == '0'; }

// Keeps empty pieces, so "1..2" gives "1", "" and "2", and callers can refuse a stray dot. The
// views point into the text passed in.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

std::optional<std::uint64_t> core_number(std::string_view s) {
  if (s.empty() || !all_digits(s) || leading_zero(s)) return std::nullopt;
  std::uint64_t value = 0;
  // 18446744073709551616 is one past the range: `from_chars` reports an error and the text is
  // refused, not wrapped.
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// The flag is true for pre-releases, where "01" is refused but "01a" is kept, and false for build
// metadata, where "007" is kept.
std::optional<std::vector<std::string>> identifiers(std::string_view s, bool numeric_without_leading_zero) {
  std::vector<std::string> out;
  for (std::string_view part : split_dots(s)) {
    if (!identifier_chars(part)) return std::nullopt;
    if (numeric_without_leading_zero && all_digits(part) && leading_zero(part)) return std::nullopt;
    out.emplace_back(part);
  }
  return out;
}

// Digit strings of any length, compared by value.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
  const auto skip_zeros = [](std::string_view s) {
    const std::size_t first = s.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : s.substr(first);
  };
  const std::string_view va = skip_zeros(a);
  const std::string_view vb = skip_zeros(b);
  // Without leading zeros the longer number is larger, so "11" beats "2" by length and nothing can
  // overflow. "0" and "00" both become empty and are equal.
  if (va.size() != vb.size()) return va.size() <=> vb.size();
  return va.compare(vb) <=> 0;
}

// Numeric identifiers before the others; `longer_zeros_greater` breaks ties
// between equal values written with different leading zeros.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b, bool longer_zeros_greater) {
  const bool na = all_digits(a);
  const bool nb = all_digits(b);
  if (na && nb) {
    const auto by_value = compare_numeric(a, b);
    // For build metadata this gives "1" < "001" < "10": value first, then length.
    if (by_value != 0 || !longer_zeros_greater) return by_value;
    return a.size() <=> b.size();
  }
  if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_lists(const std::vector<std::string>& a, const std::vector<std::string>& b,
                                   bool longer_zeros_greater) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto order = compare_identifier(a[i], b[i], longer_zeros_greater);
    if (order != 0) return order;
  }
  // All shared positions are equal here, so "alpha" comes before "alpha.1".
  return a.size() <=> b.size();
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  std::string_view rest = text;
  std::optional<std::vector<std::string>> build;
  // The plus is cut off first because build metadata may hold dashes: in "1.0.0+a-b" the dash
  // starts no pre-release.
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    build = identifiers(rest.substr(plus + 1), false);
    if (!build) return std::nullopt;
    rest = rest.substr(0, plus);
  }
  std::optional<std::vector<std::string>> pre_release;
  if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    pre_release = identifiers(rest.substr(dash + 1), true);
    if (!pre_release) return std::nullopt;
    rest = rest.substr(0, dash);
  }
  const std::vector<std::string_view> core = split_dots(rest);
  if (core.size() != 3) return std::nullopt;
  const auto major = core_number(core[0]);
  const auto minor = core_number(core[1]);
  const auto patch = core_number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  // A part that is present has at least one identifier, so an empty list can mean that the part is
  // absent.
  return Version{*major, *minor, *patch, pre_release.value_or(std::vector<std::string>{}),
                 build.value_or(std::vector<std::string>{})};
}

std::strong_ordering compare_versions(const Version& a, const Version& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;

  // List order alone would put the empty list first, but a release ranks above its pre-releases.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (auto order = compare_lists(a.pre_release, b.pre_release, false); order != 0) return order;

  if (a.build.empty() != b.build.empty()) {
    return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return compare_lists(a.build, b.build, true);
}

}  // namespace vellmark::updates

// The link rule on any address, and the rule compiler on any pattern.
//
// Addresses: the maker's rule allows only valid UTF-8 that starts with one of
// its four prefixes; on ASCII text, where every word character is [A-Za-z0-9_],
// the answer is exactly that of a plain reading of the rule.
//
// Patterns (input starting with a 0 byte): rewriting \w into the Unicode word
// characters must not change what a pattern means on ASCII text, where both
// kinds of \w agree. A pattern that PCRE2 compiles as written must still
// compile, and match ASCII subjects exactly as PCRE2's own reading does.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/link_rule.hpp"
#include "shell/open_address.hpp"

namespace {

bool is_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool is_word(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+ read by hand: a prefix, one word
// character, then at least one more character that is not a line feed (the
// word run gives back characters to ".+" as needed).
bool plain_rule(std::string_view address) {
  for (std::string_view prefix : {"mailto:", "tel:", "http://", "https://"}) {
    if (!address.starts_with(prefix)) continue;
    const std::size_t at = prefix.size();
    if (address.size() >= at + 2 && is_word(address[at]) && address[at + 1] != '\n') return true;
  }
  return false;
}

bool starts_with_a_prefix(std::string_view address) {
  for (std::string_view prefix : {"mailto:", "tel:", "http://", "https://"})
    if (address.starts_with(prefix)) return true;
  return false;
}

void check_address(const shell::LinkOpener& rule, std::string_view address) {
  const bool allowed = rule.allows(address);
  if (is_ascii(address)) {
    if (allowed != plain_rule(address)) std::abort();
  } else if (allowed && !starts_with_a_prefix(address)) {
    std::abort();
  }
}

// PCRE2's own reading of the pattern, with the options the opener uses.
// Nothing when it does not compile or the match gives up.
struct Reference {
  pcre2_code* code = nullptr;
  pcre2_match_context* limits = pcre2_match_context_create(nullptr);
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  Reference() {
    pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    pcre2_set_match_limit(limits, 100000);
  }
  ~Reference() {
    pcre2_code_free(code);
    pcre2_match_context_free(limits);
    pcre2_compile_context_free(context);
  }
};

// Extended mode makes '#' start a comment, which the rewriting does not
// follow (the link rule is a fixed pattern without it); such patterns are
// left out.
bool may_turn_on_extended_mode(std::string_view pattern) {
  for (std::size_t at = pattern.find("(?"); at != std::string_view::npos; at = pattern.find("(?", at + 2)) {
    for (std::size_t i = at + 2; i < pattern.size(); ++i) {
      const char c = pattern[i];
      if (c == 'x') return true;
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '^' || c == '-')) break;
    }
  }
  return false;
}

void check_pattern(std::string_view pattern, std::string_view subject) {
  if (may_turn_on_extended_mode(pattern)) return;
  Reference reference;
  int error = 0;
  PCRE2_SIZE offset = 0;
  reference.code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF | PCRE2_UCP,
                                 &error, &offset, reference.context);
  auto rule = shell::LinkOpener::compile(std::string(pattern), "/bin/false");
  if (reference.code == nullptr) return;  // what a broken pattern becomes is not at stake
  if (!rule) std::abort();
  if (!is_ascii(subject)) {
    rule->allows(subject);
    return;
  }
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(reference.code, nullptr);
  const int rc = pcre2_match(reference.code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, data,
                             reference.limits);
  pcre2_match_data_free(data);
  if (rc < 0 && rc != PCRE2_ERROR_NOMATCH) return;  // gave up: no verdict to compare
  if (rule->allows(subject) != (rc >= 0)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto rule = shell::LinkOpener::compile(std::string(vellmark::link_rule), "/bin/false");
  if (!rule) std::abort();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty() || input[0] != '\0') {
    check_address(*rule, input);
    return 0;
  }
  // 0, pattern, 0, subject; short, so a backtracking pattern stays quick.
  const std::string_view rest = input.substr(1);
  const std::size_t cut = rest.find('\0');
  if (cut == std::string_view::npos || cut > 64 || rest.size() - cut > 65) return 0;
  check_pattern(rest.substr(0, cut), rest.substr(cut + 1));
  return 0;
}

/*
 * Compiles a link pattern once with PCRE2 and tests each address against it before a child process
 * gets to see it. The compiled expression is kept behind a shared pointer, so copies of an opener
 * use the same one. Opening runs in a fixed order: rule, NUL check, then a launch that blocks
 * until the opener program ends. Refusals and launch failures come back as error texts that share
 * one prefix.
 */
#include "shell/open_address.hpp"

// Must come before pcre2.h, which maps its generic names to the 8-bit functions by this value.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "launch.hpp"
#include "word_class.hpp"

namespace shell {
namespace {

constexpr std::string_view failed_to_open = "shell error: failed to open: ";
constexpr std::string_view refused_argument =
    "Scoped command argument at position 0 was found, but failed regex validation ";
constexpr std::string_view io_error = "Scoped shell IO error: ";
constexpr std::string_view launcher_failed = "Launcher failed with ";

struct MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct CompileContextFree {
  void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};

std::string joined(std::string_view a, std::string_view b, std::string_view c = {}, std::string_view d = {}) {
  std::string text;
  text.reserve(a.size() + b.size() + c.size() + d.size());
  text.append(a).append(b).append(c).append(d);
  return text;
}

}  // namespace

// Sole owner of the compiled code: a copy would free it a second time, so copying is deleted.
struct LinkOpener::Rule {
  explicit Rule(pcre2_code* compiled) : code(compiled) {}
  ~Rule() { pcre2_code_free(code); }
  Rule(const Rule&) = delete;
  Rule& operator=(const Rule&) = delete;
  pcre2_code* code;
};

LinkOpener::LinkOpener(std::string pattern, std::string opener_path, std::shared_ptr<const Rule> rule)
    : pattern_(std::move(pattern)), opener_path_(std::move(opener_path)), rule_(std::move(rule)) {}

Result<LinkOpener> LinkOpener::compile(std::string pattern, std::string opener_path) {
  std::unique_ptr<pcre2_compile_context, CompileContextFree> context(pcre2_compile_context_create(nullptr));
  if (!context) return Error{"cannot compile the link rule: out of memory"};
  // Only the line feed ends a line, so "." takes every other character.
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);

  // Only PCRE2 sees the expanded text; pattern_ and the error texts keep the pattern as it was
  // written.
  const std::string expanded = expand_word_class(pattern);
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  pcre2_code* rule = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expanded.data()), expanded.size(),
                                   PCRE2_UTF | PCRE2_UCP, &error_code, &error_offset, context.get());
  if (rule == nullptr) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error_code, message, sizeof message);
    return Error{"cannot compile the link rule " + pattern + ": " + reinterpret_cast<char*>(message)};
  }
  return LinkOpener(std::move(pattern), std::move(opener_path), std::make_shared<const Rule>(rule));
}

bool LinkOpener::allows(std::string_view address) const {
  std::unique_ptr<pcre2_match_data, MatchDataFree> data(pcre2_match_data_create_from_pattern(rule_->code, nullptr));
  if (!data) return false;
  // Text that is not valid UTF-8 makes the match fail with an error: refused.
  const int rc =
      pcre2_match(rule_->code, reinterpret_cast<PCRE2_SPTR>(address.data()), address.size(), 0, 0, data.get(), nullptr);
  // No match and every error, such as reaching the match limit, are negative, so a failed match
  // refuses the address.
  return rc >= 0;
}

Status LinkOpener::open(const std::string& address) const {
  if (!allows(address)) return Error{joined(failed_to_open, refused_argument, pattern_)};
  // An argument ends at its first NUL: the program would get less than was checked.
  if (address.find('\0') != std::string::npos) {
    return Error{joined(failed_to_open, io_error, "nul byte found in provided data")};
  }
  Result<int> ended = run_and_wait(opener_path_, address);
  if (!ended) return Error{joined(failed_to_open, io_error, ended.error())};
  // The raw wait status is 0 only after a normal exit with code 0. On Linux, exit code 3 arrives
  // as 768 and death by signal 9 as 9, so one test catches both.
  if (*ended != 0) return Error{joined(failed_to_open, io_error, launcher_failed, describe_wait_status(*ended))};
  return Status::ok();
}

}  // namespace shell

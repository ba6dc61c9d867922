#pragma once
// The shell's "open an address" operation: an address must pass the link
// rule before the opener program hands it to the system's default handler.
#include <memory>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace shell {

class LinkOpener {
 public:
  // Compiles `pattern` once. `opener_path` is started for every open; a name
  // without a slash is looked up in PATH.
  static Result<LinkOpener> compile(std::string pattern, std::string opener_path);

  // True when the rule matches at the start of `address`.
  bool allows(std::string_view address) const;

  // Tests the address against the rule, then runs the opener with the
  // address as its only argument and waits for it to end.
  Status open(const std::string& address) const;

  const std::string& pattern() const { return pattern_; }
  const std::string& opener_path() const { return opener_path_; }

 private:
  struct Rule;  // the compiled expression, of the engine that the source file names

  LinkOpener(std::string pattern, std::string opener_path, std::shared_ptr<const Rule> rule);

  std::string pattern_;
  std::string opener_path_;
  std::shared_ptr<const Rule> rule_;
};

}  // namespace shell

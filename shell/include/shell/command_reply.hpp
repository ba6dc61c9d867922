#pragma once
// The answer to one page-side command call, given exactly once from any
// thread; the shell settles the page's promise on the main loop.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace shell {

// Resolved with a JSON value, or rejected with a text.
struct CommandAnswer {
  bool resolved = true;
  nlohmann::json value;  // resolved value
  std::string rejection;

  static CommandAnswer resolve(nlohmann::json value) { return {true, std::move(value), {}}; }
  static CommandAnswer reject(std::string text) { return {false, nullptr, std::move(text)}; }
};

// Copies share one call. The first answer counts and later ones are
// ignored; a call whose last copy goes unanswered is rejected, so no page
// waits forever.
class CommandReply {
 public:
  using Deliver = std::function<void(CommandAnswer)>;
  explicit CommandReply(Deliver deliver);

  void operator()(CommandAnswer answer) const;
  void resolve(nlohmann::json value) const { (*this)(CommandAnswer::resolve(std::move(value))); }
  void reject(std::string text) const { (*this)(CommandAnswer::reject(std::move(text))); }

 private:
  struct Call;
  std::shared_ptr<Call> call_;
};

}  // namespace shell

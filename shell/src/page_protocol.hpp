#pragma once
// The messages the page-side API sends: what a message asks for, or why it
// is refused before any handler sees it. Plain data; the backend only moves
// the bytes.
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace shell {

struct InvokeCall {
  std::string name;
  nlohmann::json args;  // null when the page gave none
};

struct OpenDialogCall {
  nlohmann::json options;  // always an object
};

struct Refusal {
  std::string text;
};

using PageMessage = std::variant<InvokeCall, OpenDialogCall, Refusal>;

// Where the message came from, as the backend knows it.
struct MessageSource {
  std::string_view window_label;
  std::string_view address;  // the page's address; empty when unknown
  bool asset_page = false;   // the page is one of the asset store's own
};

// Any page can post to the handler, so `text` may be anything: only a
// message from an asset-store page carrying this run's token is taken.
PageMessage read_page_message(std::string_view text, const MessageSource& source, std::string_view token);

// The text that a resolved call's promise receives (the script parses it).
std::string answer_text(const nlohmann::json& value);

}  // namespace shell

#pragma once
// The number of unread items a site shows in its document title, in the
// forms web mail and chat sites use: "(3) Inbox", "Inbox (3)",
// "Inbox (3) - Mail", "(99+) Chat".
#include <optional>
#include <string_view>

namespace shell {

// Nothing when the title holds no count; a count of zero is a count.
std::optional<long> unread_count(std::string_view title);

}  // namespace shell

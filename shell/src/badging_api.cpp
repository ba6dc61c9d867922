#include "badging_api.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

namespace shell {

namespace {

// At document start in the top frame, before any of the page's scripts: the
// channel is taken then, so a page that replaces window.webkit later still
// reaches it. The page sees the two methods and nothing else of ours; the
// promise settles once the program has the call. A number that is not one of
// 0 or more is refused here as the engine's own methods would.
constexpr std::string_view script = R"JS((function () {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers['@CHANNEL@'];
  if (!channel || window.top !== window || 'setAppBadge' in Navigator.prototype) return;
  const post = channel.postMessage.bind(channel);
  const send = (value) => post(JSON.stringify(value)).then(() => undefined);
  const methods = {
    setAppBadge(contents) {
      if (contents === undefined) return send(true);
      const number = Number(contents);
      if (!Number.isFinite(number) || number < 0) {
        return Promise.reject(new TypeError('setAppBadge takes a number of 0 or more'));
      }
      return send(Math.trunc(number));
    },
    clearAppBadge() { return send(0); },
  };
  for (const name of Object.keys(methods)) {
    Object.defineProperty(Navigator.prototype, name,
                          { value: methods[name], writable: true, configurable: true, enumerable: true });
  }
})();
)JS";

}  // namespace

std::string badging_api_script(std::string_view channel) {
  std::string text(script);
  const std::string_view mark = "@CHANNEL@";
  text.replace(text.find(mark), mark.size(), channel);
  return text;
}

std::optional<DockBadge> read_badge_message(std::string_view text) {
  const auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_boolean()) return value.get<bool>() ? std::optional(DockBadge::mark()) : std::nullopt;
  if (!value.is_number()) return std::nullopt;
  const double number = value.get<double>();
  if (!std::isfinite(number) || number < 0) return std::nullopt;
  if (number >= static_cast<double>(largest_badge_count)) return DockBadge::of_count(largest_badge_count);
  return DockBadge::of_count(static_cast<long>(number));
}

}  // namespace shell

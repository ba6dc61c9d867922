#include "page_api_script.hpp"

#include <random>

#include "common/hex.hpp"

namespace shell {

namespace {

// Installed at document start in the top frame. It exposes `window.@API@`
// only to pages of the asset store, and signs each message with this run's
// token so that nothing else that reaches the message handler is served.
constexpr std::string_view script = R"JS((function () {
  'use strict';
  if (window.top !== window || location.protocol !== '@SCHEME@:') return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers['@API@'];
  if (!channel) return;
  const token = '@TOKEN@';
  function send(message) {
    message.token = token;
    return channel.postMessage(JSON.stringify(message)).then(
      (answer) => JSON.parse(answer),
      (error) => { throw (error && typeof error.message === 'string') ? error.message : error; });
  }
  const api = {
    invoke: (name, args) => send({ kind: 'invoke', name: String(name), args: args === undefined ? null : args }),
    dialog: Object.freeze({ open: (options) => send({ kind: 'dialog.open', options: options || {} }) }),
    convertFileSrc: (path) => '@FILE_ORIGIN@' + String(path).split('/').map(encodeURIComponent).join('/'),
  };
  Object.defineProperty(window, '@API@', { value: Object.freeze(api), enumerable: true });
})();
)JS";

// Replaces every mark; a value is never searched again, so one that holds a
// mark cannot be filled twice.
void fill(std::string& text, std::string_view mark, std::string_view value) {
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
    text.replace(at, mark.size(), value);
  }
}

}  // namespace

std::string new_page_token() {
  std::random_device device;
  std::string token;
  for (int i = 0; i < 32; ++i) vellmark::append_hex(token, device() % 16, 1);
  return token;
}

std::string page_api_script(const ShellNames& names, std::string_view token) {
  std::string text(script);
  fill(text, "@SCHEME@", names.scheme);
  fill(text, "@API@", names.page_api);
  fill(text, "@FILE_ORIGIN@", names.file_origin());
  fill(text, "@TOKEN@", token);
  return text;
}

}  // namespace shell

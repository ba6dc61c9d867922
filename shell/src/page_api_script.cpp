#include "page_api_script.hpp"

#include <random>

#include "common/hex.hpp"
#include "common/replace_all.hpp"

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

}  // namespace

std::string new_page_token() {
  std::random_device device;
  std::string token;
  for (int i = 0; i < 32; ++i) vellmark::append_hex(token, device() % 16, 1);
  return token;
}

std::string page_api_script(const ShellNames& names, std::string_view token) {
  std::string text = vellmark::replace_all(script, "@SCHEME@", names.scheme);
  text = vellmark::replace_all(text, "@API@", names.page_api);
  text = vellmark::replace_all(text, "@FILE_ORIGIN@", names.file_origin());
  return vellmark::replace_all(text, "@TOKEN@", token);
}

}  // namespace shell

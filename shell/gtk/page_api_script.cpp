#include "backend.hpp"

namespace shell::gtk {

namespace {

// Installed at document start in the top frame. It exposes `window.vellmark`
// only to pages of the asset store, and signs each message with this run's
// token so that nothing else that reaches the message handler is served.
constexpr const char* script = R"JS((function () {
  'use strict';
  if (window.top !== window || location.protocol !== 'vellmark:') return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.vellmark;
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
    convertFileSrc: (path) => 'vellmark-file://localhost' + String(path).split('/').map(encodeURIComponent).join('/'),
  };
  Object.defineProperty(window, 'vellmark', { value: Object.freeze(api), enumerable: true });
})();
)JS";

}  // namespace

std::string page_api_script(const std::string& token) {
  std::string text = script;
  text.replace(text.find("@TOKEN@"), 7, token);
  return text;
}

}  // namespace shell::gtk

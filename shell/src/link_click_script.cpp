#include "link_click_script.hpp"

namespace shell {

namespace {

// Listening on the window, last in the bubbling order, the script sees a
// click after the page's own handlers and knows whether they took it.
constexpr std::string_view script = R"JS((() => {
  const channel = window.webkit.messageHandlers.@CHANNEL@;
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey ||
        event.altKey || !(event.target instanceof Element)) return;
    const link = event.target.closest('a[href], area[href]');
    if (!link || link.hasAttribute('download')) return;
    const target = (link.getAttribute('target') || '').toLowerCase();
    if (target && target !== '_self' && target !== '_top' && target !== '_parent') return;
    channel.postMessage(String(link.href));
  });
})();
)JS";

}  // namespace

std::string link_click_script(std::string_view channel) {
  std::string text(script);
  const std::string_view mark = "@CHANNEL@";
  text.replace(text.find(mark), mark.size(), channel);
  return text;
}

}  // namespace shell

// Where each program's web engine keeps sites' data: nowhere, or in the
// folders its description names.
#include <glib/gstdio.h>
#include <unistd.h>

#include "backend.hpp"
#include "common/error_line.hpp"
#include "sandbox_probe.hpp"
#include "site_data_care.hpp"

namespace shell::gtk {

namespace {

// Each page's process runs shut in by the engine's sandbox, which shows it
// none of the user's files: a flaw in the engine that a page exploits reaches
// no further. Before the context starts any process.
GObjectPtr<WebKitWebContext> sandboxed(WebKitWebContext* context) {
  const SandboxVerdict verdict = probe_sandbox("/", getuid());
  if (verdict.possible) {
    webkit_web_context_set_sandbox_enabled(context, TRUE);
  } else {
    vellmark::say_line({"Pages run outside the engine's sandbox: ", verdict.reason});
  }
  return GObjectPtr<WebKitWebContext>(context);
}

// The proxy the user chose for the app; the system's otherwise.
GObjectPtr<WebKitWebContext> with_proxy(GObjectPtr<WebKitWebContext> context, const PageChoices& choices) {
  WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(context.get());
  if (choices.proxy == PageChoices::Proxy::None) {
    webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_NO_PROXY, nullptr);
  } else if (choices.proxy == PageChoices::Proxy::Address) {
    WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(choices.proxy_address.c_str(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    webkit_network_proxy_settings_free(settings);
  }
  return context;
}

}  // namespace

GObjectPtr<WebKitWebContext> web_context_for(const std::optional<WebsiteDataFolders>& folders,
                                             const PageChoices& choices, bool& takes_writes) {
  if (!folders) return with_proxy(sandboxed(webkit_web_context_new_ephemeral()), choices);
  // Private to the user: these hold sign-ins.
  g_mkdir_with_parents(folders->data.c_str(), 0700);
  g_mkdir_with_parents(folders->cache.c_str(), 0700);
  // Before the engine opens anything there: a damaged store is set aside,
  // and the site is shown whatever the folder's state.
  const SiteDataCheck check = look_after_site_data(folders->data);
  for (const auto& line : check.lines) vellmark::say_line({line});
  takes_writes = check.takes_writes;
  GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
      "base-data-directory", folders->data.c_str(), "base-cache-directory", folders->cache.c_str(), nullptr));
  // Without a persistent store cookies live only in memory, even here.
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                               (folders->data / cookie_store_file).c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return with_proxy(sandboxed(webkit_web_context_new_with_website_data_manager(manager.get())), choices);
}

}  // namespace shell::gtk

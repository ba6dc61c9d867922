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

// Left to itself the engine lets a page's process grow to a third of 3 GiB
// before it gives anything back, and a site app runs all day: a page that
// churns through memory keeps its high-water mark. The engine checks every
// 30 s: past the first share of this limit it drops its caches and hands
// freed memory back to the system, which costs a page next to nothing; past
// the second it also throws away compiled script and collects garbage, which
// a busy page would feel every 30 s, so only a process far larger than a
// site app's needs it. No process is ever killed for its size.
constexpr guint page_memory_limit_mib = 1024;
constexpr double release_caches_share = 0.06;  // about 60 MiB
constexpr double collect_garbage_share = 0.5;

GObjectPtr<WebKitWebContext> new_context(WebKitWebsiteDataManager* manager) {
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, page_memory_limit_mib);
  webkit_memory_pressure_settings_set_conservative_threshold(pressure, release_caches_share);
  webkit_memory_pressure_settings_set_strict_threshold(pressure, collect_garbage_share);
  GObjectPtr<WebKitWebContext> context(WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT,               //
                                                                       "website-data-manager", manager,       //
                                                                       "memory-pressure-settings", pressure,  //
                                                                       nullptr)));
  webkit_memory_pressure_settings_free(pressure);
  return context;
}

// Each page's process runs shut in by the engine's sandbox, which shows it
// none of the user's files: a flaw in the engine that a page exploits reaches
// no further. Before the context starts any process.
GObjectPtr<WebKitWebContext> sandboxed(GObjectPtr<WebKitWebContext> context) {
  const SandboxVerdict verdict = probe_sandbox("/", getuid());
  if (verdict.possible) {
    webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
  } else {
    vellmark::say_line({"Pages run outside the engine's sandbox: ", verdict.reason});
  }
  return context;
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
  if (!folders) {
    GObjectPtr<WebKitWebsiteDataManager> in_memory(webkit_website_data_manager_new_ephemeral());
    return with_proxy(sandboxed(new_context(in_memory.get())), choices);
  }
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
  return with_proxy(sandboxed(new_context(manager.get())), choices);
}

}  // namespace shell::gtk

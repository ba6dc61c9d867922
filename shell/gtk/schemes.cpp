// The two custom schemes: the asset store, and the local-file protocol that
// lets asset-store pages show files the user picked.
#include <libsoup/soup.h>

#include <cstdio>
#include <memory>

#include "asset_response.hpp"
#include "backend.hpp"
#include "common/error_line.hpp"

namespace shell::gtk {

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Sends the body without copying its bytes: the string moves to the heap and lives until the last
// reference to the GBytes is gone. Status 200 is sent as "OK" and any other status as "Not Found".
// An empty mime_type leaves the content type unset.
void finish(WebKitURISchemeRequest* request, std::string bytes, const std::string& mime_type, guint status,
            const Headers& extra_headers) {
  auto* holder = new std::string(std::move(bytes));
  // The free function gets `holder`, not the character pointer, because the whole string object
  // has to be deleted.
  GBytes* data = g_bytes_new_with_free_func(
      holder->data(), holder->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, holder);
  // The stream keeps its own reference to the bytes, so `data` can be released here once its size
  // has been read.
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(data));
  gint64 size = static_cast<gint64>(g_bytes_get_size(data));
  g_bytes_unref(data);
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), status, status == 200 ? "OK" : "Not Found");
  if (!mime_type.empty()) webkit_uri_scheme_response_set_content_type(response.get(), mime_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : extra_headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Ends the request as a failed load with `why` as its message; unlike finish(), it gives the page
// no status or body.
void refuse(WebKitURISchemeRequest* request, const std::string& why) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, why.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

}  // namespace

// Both handlers get `this` as bare user data with no destroy notify, so the GtkApp has to outlive
// the web context's requests.
void GtkApp::register_schemes() {
  auto* security = webkit_web_context_get_security_manager(context_.get());
  const std::string assets = names().scheme;
  const std::string files = names().file_scheme();
  webkit_web_context_register_uri_scheme(context_.get(), assets.c_str(), &GtkApp::serve_asset, this, nullptr);
  // Secure keeps the scheme from counting as mixed content. CORS-enabled matters because the two
  // schemes are different origins: a page of one can fetch from the other only by a CORS request.
  webkit_security_manager_register_uri_scheme_as_secure(security, assets.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, assets.c_str());
  webkit_web_context_register_uri_scheme(context_.get(), files.c_str(), &GtkApp::serve_local_file, this, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(security, files.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, files.c_str());
}

// A notice is printed first, even when the request is then refused. A failure ends the request
// with an error; everything else, whatever its status, is sent as a response.
void GtkApp::serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<GtkApp*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  AssetResponse response =
      asset_response(self->description_.assets, path ? path : "", self->description_.content_security_policy);
  if (!response.notice.empty()) vellmark::say_line({response.notice});
  if (!response.failure.empty()) return refuse(request, response.failure);
  finish(request, std::move(response.bytes), response.mime_type, response.status, response.headers);
}

void GtkApp::serve_local_file(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<GtkApp*>(data);
  // Only the application's own pages may read files, and only those the user
  // picked (or that the application named): never any path a page asks for.
  const bool from_application_page =
      self->description_.page_bridge && self->shows_asset_page(webkit_uri_scheme_request_get_web_view(request));
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  // Undoes percent-encoding: "/a%20b.txt" becomes "/a b.txt". A malformed escape or an encoded NUL
  // gives null, which becomes an empty path below.
  GCharPtr decoded(g_uri_unescape_string(raw_path ? raw_path : "", nullptr));
  const std::string path = decoded ? decoded.get() : "";
  auto bytes = self->local_files_.read(path, from_application_page);
  if (!bytes) return refuse(request, bytes.error());
  gboolean uncertain = FALSE;
  // Guesses from both the name and the content, so it has to run before the bytes are moved into
  // finish(). How certain the guess is makes no difference here; without a MIME type the file goes
  // out as application/octet-stream.
  GCharPtr type(
      g_content_type_guess(path.c_str(), reinterpret_cast<const guchar*>(bytes->data()), bytes->size(), &uncertain));
  GCharPtr mime(type ? g_content_type_get_mime_type(type.get()) : nullptr);
  finish(request, std::move(*bytes), mime ? mime.get() : "application/octet-stream", 200, {});
}

}  // namespace shell::gtk

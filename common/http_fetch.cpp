#include "common/http_fetch.hpp"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "common/ascii_case.hpp"

namespace vellmark::http {
namespace {

using Clock = std::chrono::steady_clock;

struct EasyFree {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiFree {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Keeps the easy handle inside the multi handle for as long as it lives.
class Attachment {
 public:
  Attachment(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) {
    attached_ = curl_multi_add_handle(multi, easy) == CURLM_OK;
  }
  ~Attachment() {
    if (attached_) curl_multi_remove_handle(multi_, easy_);
  }
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;
  bool attached() const { return attached_; }

 private:
  CURLM* multi_;
  CURL* easy_;
  bool attached_;
};

// The two time limits: one until the headers of the response that ends the
// redirect chain, a second from then until the body is complete.
struct Transfer {
  Clock::time_point response_deadline;
  std::chrono::milliseconds body_limit;
  std::optional<Clock::time_point> body_deadline;
  long status = 0;
  bool location_seen = false;
  std::size_t body_limit_bytes = 0;
  bool body_too_long = false;
  std::string body;

  Clock::time_point deadline() const { return body_deadline.value_or(response_deadline); }
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (starts_with_ignoring_ascii_case(line, "HTTP/")) {
    // A new response begins (after a redirect or an interim 1xx).
    transfer.status = 0;
    if (const std::size_t space = line.find(' '); space != std::string_view::npos) {
      std::from_chars(line.data() + space + 1, line.data() + line.size(), transfer.status);
    }
    transfer.location_seen = false;
  } else if (starts_with_ignoring_ascii_case(line, "Location:")) {
    transfer.location_seen = true;
  } else if (line == "\r\n" || line == "\n") {
    const bool interim = transfer.status / 100 == 1;
    const bool redirect = transfer.status / 100 == 3 && transfer.location_seen;
    if (!interim && !redirect) transfer.body_deadline = Clock::now() + transfer.body_limit;
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  // A body that announced no length is cut off as soon as it passes the
  // limit; answering less than was given ends the transfer.
  if (size * count > transfer.body_limit_bytes - transfer.body.size()) {
    transfer.body_too_long = true;
    return 0;
  }
  transfer.body.append(data, size * count);
  return size * count;
}

// Every socket close-on-exec, like every other descriptor of the programs.
curl_socket_t open_socket(void*, curlsocktype, curl_sockaddr* address) {
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Redirects that stay on TLS, or for a fetch that began on plain HTTP under
// the no-downgrade rule, either scheme.
const char* redirect_protocols(const FetchRequest& request) {
  if (request.redirects == RedirectRule::https_only || starts_with_ignoring_ascii_case(request.url, "https:"))
    return "https";
  return "http,https";
}

}  // namespace

Result<FetchedBody> fetch(const FetchRequest& request) {
  global_init();
  Transfer transfer;
  transfer.response_deadline = Clock::now() + request.response_limit;
  transfer.body_limit = request.body_limit;
  transfer.body_limit_bytes = request.body_limit_bytes;

  // "Accept: */*" and nothing else of our own; curl adds no User-Agent
  // unless one is set.
  std::unique_ptr<curl_slist, ListFree> headers(curl_slist_append(nullptr, "Accept: */*"));
  std::unique_ptr<CURL, EasyFree> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiFree> multi(curl_multi_init());
  if (!headers || !easy || !multi) return Error{"cannot create the HTTP client"};

  CURL* e = easy.get();
  bool set = curl_easy_setopt(e, CURLOPT_URL, request.url.c_str()) == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_MAXREDIRS, request.max_redirects) == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, redirect_protocols(request)) == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
  if (!request.ca_file.empty()) set = set && curl_easy_setopt(e, CURLOPT_CAINFO, request.ca_file.c_str()) == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  // A proxy's CONNECT answer is not the response the limits speak of.
  set = set && curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header) == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer) == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body) == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
  // A body that announces a longer length is refused before it is read.
  set = set &&
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.body_limit_bytes)) == CURLE_OK;
  set = set && curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, open_socket) == CURLE_OK;
  if (!set) return Error{"cannot create the HTTP client"};

  Attachment attachment(multi.get(), e);
  if (!attachment.attached()) return Error{"cannot create the HTTP client"};

  // Our own loop rather than curl_easy_perform, so that each wait ends
  // exactly at the limit that applies at that moment.
  for (;;) {
    int running = 0;
    if (const CURLMcode code = curl_multi_perform(multi.get(), &running); code != CURLM_OK) {
      return Error{curl_multi_strerror(code)};
    }
    if (running == 0) break;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(transfer.deadline() - Clock::now());
    if (left.count() <= 0) {
      return Error{transfer.body_deadline ? "the body was not read in time" : "no response in time"};
    }
    const int wait_ms = static_cast<int>(std::min<long long>(left.count(), 1000));
    if (const CURLMcode code = curl_multi_poll(multi.get(), nullptr, 0, wait_ms, nullptr); code != CURLM_OK) {
      return Error{curl_multi_strerror(code)};
    }
  }

  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == e) {
      const bool too_long = transfer.body_too_long || message->data.result == CURLE_FILESIZE_EXCEEDED;
      if (too_long) return Error{"the answer is longer than " + std::to_string(request.body_limit_bytes) + " bytes"};
      if (message->data.result != CURLE_OK) return Error{curl_easy_strerror(message->data.result)};
      FetchedBody fetched;
      char* final_url = nullptr;
      if (curl_easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &final_url) != CURLE_OK || !final_url) {
        return Error{"the final address is unknown"};
      }
      fetched.url = final_url;
      if (curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &fetched.status) != CURLE_OK) {
        return Error{"the final status is unknown"};
      }
      fetched.body = std::move(transfer.body);
      return fetched;
    }
  }
  return Error{"the transfer ended without a result"};
}

Result<std::string> fetch_body(const FetchRequest& request) {
  auto fetched = fetch(request);
  if (!fetched) return Error{fetched.error()};
  return std::move(fetched->body);
}

}  // namespace vellmark::http

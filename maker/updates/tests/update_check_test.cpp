#include "maker/updates/update_check.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "temp_folder.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using vellmark::maker::GuardedText;
using vellmark::updates::check_for_updates;
using vellmark::updates::UpdateCheck;
using vellmark::updates::testing::TempFolder;

const std::string kBefore = "https://127.0.0.1/stored-before";

std::string percent_encoded(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// A test CA, a certificate for 127.0.0.1 signed by it, an unrelated CA, and
// the local manifest server on HTTPS and plain HTTP.
class UpdateCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    const std::string dir = folder_->path().string();
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    const std::string ca_ext =
        " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign";
    const std::string script =
        "cd '" + dir +
        "' && {"
        " openssl req -x509" +
        ec + " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Vellmark Test CA'" + ca_ext + " && openssl req -x509" +
        ec + " -keyout other.key -out other.pem -days 2 -subj '/CN=Other CA'" + ca_ext + " && openssl req" + ec +
        " -keyout server.key -out server.csr -subj /CN=127.0.0.1"
        " && printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\nextendedKeyUsage=serverAuth\\n'"
        " > server.ext"
        " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2"
        " -extfile server.ext; } > openssl.log 2>&1";
    if (std::system(script.c_str()) != 0) {
      std::ifstream log(folder_->path() / "openssl.log");
      FAIL() << "openssl failed:\n" << std::string(std::istreambuf_iterator<char>(log), {});
    }
    start_server();
  }

  static void start_server() {
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string cert = (*folder_ / "server.pem").string();
    const std::string key = (*folder_ / "server.key").string();
    std::string python = VM_TEST_PYTHON3, server = VM_MANIFEST_SERVER;
    char* argv[] = {python.data(), server.data(), const_cast<char*>(cert.c_str()), const_cast<char*>(key.c_str()),
                    nullptr};
    const int spawned = posix_spawn(&server_pid_, python.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    ASSERT_EQ(spawned, 0) << "cannot start " << python;

    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    const std::size_t space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << "the manifest server did not start: \"" << line << '"';
    https_base_ = "https://127.0.0.1:" + line.substr(0, space);
  }

  static void TearDownTestSuite() {
    if (server_pid_ > 0) {
      kill(server_pid_, SIGTERM);
      waitpid(server_pid_, nullptr, 0);
      server_pid_ = 0;
    }
    delete folder_;
    folder_ = nullptr;
  }

  // Generous limits: only the stall tests wait for them.
  static UpdateCheck check(const std::string& path) {
    return UpdateCheck{https_base_ + path, ca_file(), 20s, 20s, "0.0.2"};
  }
  static std::string send(const std::string& body, int status = 200) {
    return "/send?status=" + std::to_string(status) + "&body=" + percent_encoded(body);
  }
  static std::string ca_file() { return (*folder_ / "ca.pem").string(); }
  static std::string other_ca_file() { return (*folder_ / "other.pem").string(); }

  void SetUp() override { update_url_.text = kBefore; }

  GuardedText update_url_;

  static inline TempFolder* folder_ = nullptr;
  static inline pid_t server_pid_ = 0;
  static inline std::string https_base_;
};

// The check's answer as the page sees it: true, false, or rejected (nothing).
std::optional<bool> outcome(const shell::Result<bool>& answer) {
  if (!answer) return std::nullopt;
  return *answer;
}
constexpr std::optional<bool> kRejected = std::nullopt;

TEST_F(UpdateCheckTest, ManifestBodies) {
  struct Case {
    std::string name;
    int status;
    std::string body;
    std::optional<bool> answer;
    std::string update_url;  // afterwards
  };
  const std::vector<Case> cases = {
      {"newer", 200, R"({"version":"0.0.3","url":"https://127.0.0.1/dl"})", true, "https://127.0.0.1/dl"},
      {"same version", 200, R"({"version":"0.0.2","url":"https://127.0.0.1/dl"})", false, "https://127.0.0.1/dl"},
      {"older, members swapped", 200, R"({"url":"https://127.0.0.1/old","version":"0.0.1"})", false,
       "https://127.0.0.1/old"},
      {"extra members", 200,
       R"({"name":"Vellmark","version":"0.1.0","notes":[1,{"a":null}],"url":"https://127.0.0.1/x","n":2.5})", true,
       "https://127.0.0.1/x"},
      {"invalid version", 200, R"({"version":"v0.0.3","url":"https://127.0.0.1/v"})", false, "https://127.0.0.1/v"},
      {"url kept as decoded", 200, " \n{\"version\":\"0.0.3\",\"url\":\" HTTPS:\\/\\/h\\u00e9 \"}\r\n ", true,
       " HTTPS://h\u00e9 "},
      {"array of two", 200, R"(["0.0.3","https://127.0.0.1/a"])", true, "https://127.0.0.1/a"},
      {"status 404 with a usable manifest", 404, R"({"version":"0.0.3","url":"https://127.0.0.1/404"})", true,
       "https://127.0.0.1/404"},
      {"duplicate version", 200, R"({"version":"0.0.3","version":"0.0.3","url":"https://127.0.0.1/d"})", kRejected,
       kBefore},
      {"array of three", 200, R"(["0.0.3","https://127.0.0.1/a","x"])", kRejected, kBefore},
      {"array of one", 200, R"(["0.0.3"])", kRejected, kBefore},
      {"missing url", 200, R"({"version":"0.0.3"})", kRejected, kBefore},
      {"version not a string", 200, R"({"version":3,"url":"https://127.0.0.1/n"})", kRejected, kBefore},
      {"text after the document", 200, R"({"version":"0.0.3","url":"https://127.0.0.1/t"} x)", kRejected, kBefore},
      {"error page", 500, "Internal Server Error", kRejected, kBefore},
      {"empty body", 200, "", kRejected, kBefore},
  };
  for (const Case& c : cases) {
    update_url_.text = kBefore;
    EXPECT_EQ(outcome(check_for_updates(check(send(c.body, c.status)), update_url_)), c.answer) << c.name;
    EXPECT_EQ(update_url_.text, c.update_url) << c.name;
  }
}

TEST_F(UpdateCheckTest, SendsOnlyAcceptAmongItsOwnHeaders) {
  ASSERT_EQ(outcome(check_for_updates(check("/headers"), update_url_)), false);
  const auto received = nlohmann::json::parse(update_url_.text);
  std::vector<std::string> names;
  for (const auto& header : received) {
    names.push_back(header[0]);
    if (header[0] == "Accept") {
      EXPECT_EQ(header[1], "*/*");
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Host", "Accept"}));
}

TEST_F(UpdateCheckTest, FollowsAtMostTenRedirects) {
  EXPECT_EQ(outcome(check_for_updates(check("/redirect/10"), update_url_)), true);
  EXPECT_EQ(update_url_.text, "https://127.0.0.1/chain-end");

  update_url_.text = kBefore;
  EXPECT_EQ(outcome(check_for_updates(check("/redirect/11"), update_url_)), kRejected);
  EXPECT_EQ(update_url_.text, kBefore);
}

TEST_F(UpdateCheckTest, RefusesARedirectToPlainHttp) {
  const std::string body = R"({"version":"0.0.3","url":"https://127.0.0.1/plain"})";
  EXPECT_EQ(outcome(check_for_updates(check("/to-http?body=" + percent_encoded(body)), update_url_)), kRejected);
  EXPECT_EQ(update_url_.text, kBefore);
}

TEST_F(UpdateCheckTest, RefusesAnUntrustedCertificate) {
  const std::string path = send(R"({"version":"0.0.3","url":"https://127.0.0.1/dl"})");
  for (const std::string& ca : {other_ca_file(), std::string()}) {
    UpdateCheck untrusted = check(path);
    untrusted.ca_file = ca;
    EXPECT_EQ(outcome(check_for_updates(untrusted, update_url_)), kRejected) << "CA file \"" << ca << '"';
    EXPECT_EQ(update_url_.text, kBefore);
  }
}

TEST_F(UpdateCheckTest, TimeLimits) {
  struct Case {
    std::string name;
    std::string path;
    std::chrono::milliseconds response_limit, body_limit;
    bool answer;
  };
  const std::vector<Case> cases = {
      {"body stalls after the headers", "/stall-body", 20s, 1s, false},
      {"headers never come", "/slow?head=30", 1s, 20s, false},
      // Each wait stays under its own limit although together they exceed either.
      {"two separate limits", "/slow?head=1&body=1", 1600ms, 1600ms, true},
  };
  for (const Case& c : cases) {
    update_url_.text = kBefore;
    UpdateCheck limited = check(c.path);
    limited.response_limit = c.response_limit;
    limited.body_limit = c.body_limit;
    EXPECT_EQ(outcome(check_for_updates(limited, update_url_)), c.answer ? std::optional(true) : kRejected) << c.name;
    EXPECT_EQ(update_url_.text, c.answer ? "https://127.0.0.1/slow" : kBefore) << c.name;
  }
}

// A manifest is read up to 1 MiB; a longer body fails the check, whether it
// announces its length or not.
TEST_F(UpdateCheckTest, BodyIsReadUpToOneMebibyte) {
  ASSERT_EQ(vellmark::updates::manifest_limit_bytes, std::size_t{1} << 20);
  struct Case {
    std::size_t size;
    bool with_length;
    std::optional<bool> answer;
  };
  const Case cases[] = {
      {1 << 20, true, true},
      {1 << 20, false, true},
      {(1 << 20) + 1, true, kRejected},
      {(1 << 20) + 1, false, kRejected},
      {64 << 20, false, kRejected},
  };
  for (const Case& c : cases) {
    const std::string label = std::to_string(c.size) + (c.with_length ? " bytes with a length" : " bytes without");
    update_url_.text = kBefore;
    const std::string path = "/padded?size=" + std::to_string(c.size) + "&length=" + (c.with_length ? "1" : "0");
    EXPECT_EQ(outcome(check_for_updates(check(path), update_url_)), c.answer) << label;
    EXPECT_EQ(update_url_.text, c.answer ? "https://127.0.0.1/padded" : kBefore) << label;
  }
}

TEST_F(UpdateCheckTest, NoServerIsRejected) {
  // Nothing listens on port 1.
  UpdateCheck nowhere = check("/");
  nowhere.manifest_url = "https://127.0.0.1:1/updates.json";
  EXPECT_EQ(outcome(check_for_updates(nowhere, update_url_)), kRejected);
  EXPECT_EQ(update_url_.text, kBefore);
}

}  // namespace

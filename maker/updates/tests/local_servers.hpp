/*
 * Prepares certificates and one server process per test suite and gives the tests its two base
 * addresses. Set-up runs openssl in a temporary folder, then starts the server with the signed
 * certificate and reads its ports from its first line of output. The state is static because it
 * belongs to the suite, so tests can use it only between set-up and tear-down.
 */
#pragma once
// A test CA, a certificate for 127.0.0.1 signed by it, an unrelated CA, and
// the local manifest server on HTTPS and plain HTTP, for every suite of the
// update check's HTTP client.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "temp_folder.hpp"

// POSIX leaves this declaration to the program; it passes the test's environment on to the server.
extern char** environ;

namespace vellmark::updates::testing {

inline std::string percent_encoded(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because a negative char is not valid for `isalnum` and would give a wrong index into
  // `hex`. The byte 0xC3 becomes "%C3" and a space "%20".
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

class LocalServersTest : public ::testing::Test {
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
      // FAIL also returns, so no server is started without its certificates.
      FAIL() << "openssl failed:\n" << std::string(std::istreambuf_iterator<char>(log), {});
    }
    start_server();
  }

  static void start_server() {
    int out[2];
    // Close-on-exec keeps both pipe ends out of the server, apart from the copy made as its
    // standard output.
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
    // With this end still open here, the read loop would never see the end of the pipe if the
    // server died early.
    close(out[1]);
    ASSERT_EQ(spawned, 0) << "cannot start " << python;

    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    // The line holds the https port, a space and the http port: "4001 4002" gives https on 4001
    // and http on 4002. A server that exits first leaves no space to find.
    const std::size_t space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << "the manifest server did not start: \"" << line << '"';
    https_base_ = "https://127.0.0.1:" + line.substr(0, space);
    http_base_ = "http://127.0.0.1:" + line.substr(space + 1);
  }

  static void TearDownTestSuite() {
    // A pid of 0 would make `kill` signal the test's own process group.
    if (server_pid_ > 0) {
      kill(server_pid_, SIGTERM);
      // Waits for the exit, so the folder is not deleted under a running server.
      waitpid(server_pid_, nullptr, 0);
      server_pid_ = 0;
    }
    delete folder_;
    folder_ = nullptr;
  }

  // `send("gone", 404)` gives "/send?status=404&body=gone", to be appended to either base address.
  static std::string send(const std::string& body, int status = 200) {
    return "/send?status=" + std::to_string(status) + "&body=" + percent_encoded(body);
  }
  static std::string ca_file() { return (*folder_ / "ca.pem").string(); }
  static std::string other_ca_file() { return (*folder_ / "other.pem").string(); }

  static inline TempFolder* folder_ = nullptr;
  static inline pid_t server_pid_ = 0;
  static inline std::string https_base_;
  static inline std::string http_base_;
};

}  // namespace vellmark::updates::testing

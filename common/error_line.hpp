#pragma once
// One line on standard error in a single write. The engine's page and network
// processes share the programs' standard error and print their own warnings;
// a line written piece by piece (as std::cerr does, unbuffered) can have
// theirs land inside it.

#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vellmark {

inline void say_line(std::initializer_list<std::string_view> parts) {
  std::string line;
  for (const std::string_view part : parts) line.append(part);
  line.push_back('\n');
  // A pipe takes a write of up to PIPE_BUF bytes whole; longer lines still go
  // out in as few writes as the file allows.
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace vellmark

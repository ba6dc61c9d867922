/*
 * Finds a process's children by walking the numbered folders of a proc tree and reading the parent
 * out of each stat line. A process can end between the listing and the read, so a stat file that
 * cannot be read is passed over.
 */
#include "helper_processes.hpp"

#include <cstdio>
#include <string>
#include <system_error>

#include "common/file_io.hpp"

namespace shell {

std::optional<long> live_parent_in_stat(std::string_view line) {
  const auto end = line.rfind(')');
  if (end == std::string_view::npos) return std::nullopt;
  const std::string rest(line.substr(end + 1));
  char state = 0;
  long parent = -1;
  // For "12 (a b) S 7 1" the rest is " S 7 1", which gives state S and parent 7.
  if (std::sscanf(rest.c_str(), " %c %ld", &state, &parent) != 2) return std::nullopt;
  if (state == 'Z' || state == 'X') return std::nullopt;
  return parent;
}

std::vector<long> live_children(long parent, const std::filesystem::path& proc) {
  std::vector<long> children;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(proc, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    // Eighteen digits fit a 64-bit long, so std::stol below cannot overflow there.
    if (name.empty() || name.size() > 18 || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A stat line is short; one that is not is no process's.
    const auto line = vellmark::read_file(entry->path() / "stat", 4096);
    if (!line) continue;
    if (live_parent_in_stat(*line) == parent) children.push_back(std::stol(name));
  }
  return children;
}

}  // namespace shell

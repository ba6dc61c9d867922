#pragma once
// The processes this one started that still run, as /proc lists them.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace shell {

// The parent of a live process from its /proc/<pid>/stat line ("pid (name)
// state ppid …"); the name may hold spaces and brackets, so read after the
// last ')'. Nothing for a process that has ended (state Z or X) or a line
// not of that layout.
std::optional<long> live_parent_in_stat(std::string_view line);

// The live children of `parent`: the numbered folders of `proc` whose stat
// names it as their parent.
std::vector<long> live_children(long parent, const std::filesystem::path& proc = "/proc");

}  // namespace shell

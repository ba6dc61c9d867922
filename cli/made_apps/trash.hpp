#pragma once
// Moving a file or folder to the user's trash, the desktop's way.
#include <filesystem>
#include <string>

namespace vellmark::made_apps {

enum class TrashOutcome { trashed, no_trash, failed };

struct Trashed {
  TrashOutcome outcome;
  std::string problem;  // when failed
};

// Never deletes: where the file system has no trash, the path stays.
Trashed move_to_trash(const std::filesystem::path& path);

}  // namespace vellmark::made_apps

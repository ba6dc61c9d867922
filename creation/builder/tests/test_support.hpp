#pragma once
// Small helpers for the builder tests: temporary folders, files with a given
// mode, shell-script stand-ins for the image and icon tools, a PNG made on
// the spot.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/temp_folder.hpp"

namespace vellmark::builder::testing {

namespace fs = std::filesystem;

using vellmark::testing::TempFolder;

void write_file(const fs::path& file, const std::string& content, unsigned mode = 0644);
std::string read_file(const fs::path& file);
unsigned file_mode(const fs::path& file);

// Every entry below `folder`, as relative paths, folders included.
std::set<std::string> tree_of(const fs::path& folder);

// A shell script with mode 0755.
void write_script(const fs::path& file, const std::string& body);

// Image tool stand-in: appends its arguments, one a line, and a line "--"
// to `log`; fails with exit code 3 on run number `fail_at` (0: never);
// otherwise copies the source to the --out path.
void write_fake_sips(const fs::path& file, const fs::path& log, int fail_at = 0);

// Icon tool stand-in: appends its arguments to `log`, then exits with
// `exit_code`, or on 0 writes a small icon file beside the folder.
void write_fake_iconutil(const fs::path& file, const fs::path& log, int exit_code = 0);

// Lines of a file, without their line feeds.
std::vector<std::string> lines_of(const fs::path& file);

void write_png(const fs::path& file, int width, int height);

}  // namespace vellmark::builder::testing

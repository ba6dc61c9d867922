/*
 * Writes files with their parent folders and a chosen mode, reads them back whole or by line, and
 * generates the shell scripts that imitate the image and icon tools. The scripts pass through
 * write_script and write_file, and lines_of reads the logs they append to. A failed write or read
 * throws, so a broken setup ends the test instead of looking like a result.
 */
#include "test_support.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace vellmark::builder::testing {

void write_file(const fs::path& file, const std::string& content, unsigned mode) {
  fs::create_directories(file.parent_path());
  {
    // The stream closes with this block, before the mode is set, so a read-only mode such as 0444
    // does not get in the way of writing.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + file.string());
  }
  // Replaces the whole mode, so the umask applied at creation has no effect on the result.
  fs::permissions(file, static_cast<fs::perms>(mode));
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

unsigned file_mode(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + file.string());
  // Cuts off the file type: 0100640 for a regular file becomes 0640.
  return info.st_mode & 07777;
}

std::set<std::string> tree_of(const fs::path& folder) {
  std::set<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    entries.insert(fs::relative(entry.path(), folder).string());
  return entries;
}

void write_script(const fs::path& file, const std::string& body) {
  std::string script = "#!/bin/sh\n";
  script.append(body);
  write_file(file, script, 0755);
}

namespace {
// Single quotes keep spaces and dollar signs literal in the shell; the path must not contain a
// single quote itself.
std::string quoted(const fs::path& path) {
  std::string text = "'";
  return text.append(path.string()).append("'");
}
}  // namespace

void write_fake_sips(const fs::path& file, const fs::path& log, int fail_at) {
  // The log doubles as the run counter: each run adds its "--" line before counting, so with
  // fail_at 3 the third run counts 3 and exits without copying. Removing the log starts the count
  // again. $4 and $6 are the source and the target in "-z N N source --out target".
  write_script(file, "log=" + quoted(log) +
                         "\n"
                         "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$log\"\n"
                         "printf -- '--\\n' >> \"$log\"\n"
                         "runs=$(grep -c -- '^--$' \"$log\")\n"
                         "[ \"$runs\" = " +
                         std::to_string(fail_at) +
                         " ] && exit 3\n"
                         "exec cp \"$4\" \"$6\"\n");
}

void write_fake_iconutil(const fs::path& file, const fs::path& log, int exit_code) {
  // $3 is the folder in "-c icns folder"; cutting its ending turns icon.iconset into icon.icns.
  write_script(file, "printf '%s\\n' \"$@\" >> " + quoted(log) +
                         "\n"
                         "[ " +
                         std::to_string(exit_code) + " = 0 ] || exit " + std::to_string(exit_code) +
                         "\n"
                         "printf 'icns' > \"${3%.iconset}.icns\"\n");
}

std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  // A tool that never ran leaves no log, which reads as no lines rather than an error.
  if (!fs::exists(file)) return lines;
  std::istringstream in(read_file(file));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void write_png(const fs::path& file, int width, int height) {
  fs::create_directories(file.parent_path());
  GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  if (image == nullptr) throw std::runtime_error("cannot make an image");
  gdk_pixbuf_fill(image, 0x3366ccff);
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save(image, file.c_str(), "png", &error, nullptr);
  // Released before the result is looked at, so the throw below does not leak it.
  g_object_unref(image);
  if (!saved) {
    // Copied first, because clearing the error frees its message.
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    throw std::runtime_error("cannot save PNG: " + message);
  }
}

}  // namespace vellmark::builder::testing

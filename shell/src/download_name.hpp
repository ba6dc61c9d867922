#pragma once
// The file name a download is saved under, from whatever a site suggests.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// Names never grow past this many bytes, leaving room under the file
// system's 255 for " (n)" and the name a download has while it runs.
inline constexpr std::size_t longest_download_name = 200;

// One safe name inside the Downloads folder: no folder part, no control
// characters, no character that other file systems refuse (<>:"/\|?*), no
// leading dot (no hidden files), valid UTF-8, at most longest_download_name
// bytes with the extension kept. "download" when nothing is left.
std::string safe_download_name(std::string_view suggested);

// The name a page printed to a file is proposed under: its title made one
// safe name as above, with ".pdf" unless it has it; "page.pdf" for a page
// whose title leaves nothing.
std::string printed_file_name(std::string_view page_title);

// The name for the `number`th file of that name already there:
// "report.pdf" → "report (1).pdf", "notes" → "notes (1)",
// "data.tar.gz" → "data (1).tar.gz". 0 gives the name itself.
std::string numbered_name(std::string_view name, int number);

// The first of `name`, "name (1)", … up to the 9999th that `taken` does not
// refuse; nothing when all are.
inline constexpr int most_numbered_names = 10000;
std::optional<std::string> first_free_name(std::string_view name, const std::function<bool(const std::string&)>& taken);

}  // namespace shell

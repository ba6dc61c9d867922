// Template substitution on any name and address. The property-list and
// configuration stages fill the maker's real templates; whatever the form
// lets through reads back, through the runtime's own readers, as exactly the
// name and address given. The escaping is checked beyond the form's rules:
// any text XML can hold, put into the property list, reads back as itself.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "app_request/form_rules.hpp"
#include "common/app_config.hpp"
#include "common/file_io.hpp"
#include "common/markup_escape.hpp"
#include "common/utf8.hpp"
#include "desktop/app_identity.hpp"
#include "desktop/plist_scan.hpp"
#include "maker_resources.hpp"
#include "template_stage.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vellmark;

const std::string address_placeholder = "https://vellmark.app";

// A maker resource folder with the two templates and an empty bundle.
struct Bench {
  fs::path root;
  Bench() {
    std::string pattern = (fs::temp_directory_path() / "template_fill_fuzz_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    fs::create_directories(resources() / "assets");
    fs::create_directories(bundle() / "Contents" / "Resources");
    fs::copy_file(VM_PLIST_TEMPLATE, resources() / builder::plist_resource);
    fs::copy_file(VM_CONFIG_TEMPLATE, resources() / builder::config_resource);
    const auto config_template = vellmark::read_file(VM_CONFIG_TEMPLATE, 1 << 20);
    // The address placeholder is the maker's web address, fixed at build time.
    if (!config_template || config_template->find(address_placeholder) == std::string::npos) std::abort();
  }
  ~Bench() { fs::remove_all(root); }
  fs::path resources() const { return root / "resources"; }
  fs::path bundle() const { return root / "Site.app"; }
};

bool is_xml_text(std::string_view text) {
  if (!vellmark::is_valid_utf8(text)) return false;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Other control characters have no place in XML 1.0; a carriage
    // return is read as a line feed.
    if (byte < 0x20 && c != '\t' && c != '\n') return false;
  }
  // U+FFFE and U+FFFF are not XML characters either.
  return text.find("\xEF\xBF\xBE") == std::string_view::npos && text.find("\xEF\xBF\xBF") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Bench bench;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\xff');
  const std::string name(input.substr(0, cut));
  const std::string url(cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1));

  if (!app_request::broken_form_rule(name, url)) {
    const builder::BundlePaths paths{bench.bundle(), {}};
    if (!builder::run_plist_stage(paths, name, bench.resources())) std::abort();
    if (!builder::run_config_stage(paths, name, url, address_placeholder, bench.resources())) std::abort();
    const auto plist = vellmark::read_file(bench.bundle() / "Contents" / "Info.plist", 1 << 20);
    if (!plist || desktop::plist_string(*plist, "CFBundleName") != name ||
        desktop::plist_string(*plist, "CFBundleDisplayName") != name) {
      std::abort();
    }
    const int fd = ::open((bench.bundle() / "Contents" / "Resources" / "config.json").c_str(), O_RDONLY | O_CLOEXEC);
    const Result<AppConfig> config = read_app_config(fd);
    ::close(fd);
    if (!config || config->url != url || config->title != name) std::abort();
  }

  // Any XML text, escaped into the property list, reads back as itself.
  if (is_xml_text(input)) {
    const fs::path plist = bench.root / "Info.plist";
    if (!builder::fill_template(bench.resources() / builder::plist_resource, plist,
                                {{std::string(builder::name_placeholder_plist), vellmark::escape_markup(input)}})) {
      std::abort();
    }
    const auto written = vellmark::read_file(plist, 1 << 20);
    if (!written || desktop::plist_string(*written, "CFBundleName") != input) std::abort();
  }
  return 0;
}

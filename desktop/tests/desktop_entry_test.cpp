/*
 * Renders launcher entries and checks the text by exact comparison, by reading it back through
 * GLib, by launching it and by running desktop-file-validate. For the read-back, the text goes
 * through load_key_file, key_string and then exec_argv. That order matters because Exec is escaped
 * twice: the key file layer has to come off before field codes are expanded and the line is split
 * into arguments. The launch test covers the same path with a real program that reports the name
 * it was started under.
 */
#include "desktop/desktop_entry.hpp"

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/glib_owner.hpp"
#include "png_fixture.hpp"
#include "scratch_dir.hpp"
#include "tool_run.hpp"

namespace vellmark::desktop {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using tools::testing::read_bytes;
using tools::testing::run_tool;
using tools::testing::ScratchDir;
using tools::testing::write_bytes;

// The value of the first "key=" line of a rendered file.
std::string line_value(const std::string& text, const std::string& key) {
  // The leading newline keeps "Exec" from matching inside "TryExec". It also means that a key on
  // the very first line is not found, which is where the group header stands.
  const std::size_t at = text.find("\n" + key + "=");
  if (at == std::string::npos) return "<no " + key + ">";
  // The 2 covers the newline and the '='. For "Exec" found at 10, the value starts at 10 + 4 + 2 =
  // 16.
  const std::size_t start = at + key.size() + 2;
  return text.substr(start, text.find('\n', start) - start);
}

GKeyFilePtr load_key_file(const std::string& text) {
  GKeyFilePtr file(g_key_file_new());
  GError* error = nullptr;
  // A parse error is recorded as a failure but does not stop the test. The caller gets a key file
  // without the entry, and key_string then answers with its "<no ...>" text.
  if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, &error)) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
  }
  return file;
}

std::string key_string(GKeyFile* file, const char* key) {
  // This lookup also undoes the key file escapes, such as \s, \n and \\, so the result is one
  // layer less escaped than what line_value returns.
  GCharPtr value(g_key_file_get_string(file, "Desktop Entry", key, nullptr));
  return value ? value.get() : "<no " + std::string(key) + ">";
}

// What a launcher does with Exec once the key file has been read: expand the
// field codes ("%%", and "%u" to the address handed over, quoted as GLib
// does) and split the line like a shell.
std::vector<std::string> exec_argv(const std::string& exec, const std::string& address = "") {
  std::string expanded;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] == '%' && i + 1 < exec.size() && exec[i + 1] == 'u') {
      GCharPtr quoted(g_shell_quote(address.c_str()));
      // Quoting an empty address would give '' and so an extra empty argument; adding nothing
      // makes the field code vanish.
      if (!address.empty()) expanded += quoted.get();
      ++i;
      continue;
    }
    expanded += exec[i];
    // Skips the second '%' of a pair. Otherwise "%%u" would keep its first '%' and then take the
    // second with the 'u' as a field code; this way "/50%%/%%u" becomes "/50%/%u".
    if (exec[i] == '%' && i + 1 < exec.size() && exec[i + 1] == '%') ++i;
  }
  gchar** argv = nullptr;
  std::vector<std::string> args;
  // Splits and unquotes without expanding variables or running commands. A line that does not
  // parse, for example with an unclosed quote, gives an empty list, which matches none of the
  // expected ones.
  if (g_shell_parse_argv(expanded.c_str(), nullptr, &argv, nullptr)) {
    for (gchar** arg = argv; *arg != nullptr; ++arg) args.emplace_back(*arg);
    g_strfreev(argv);
  }
  return args;
}

TEST(DesktopEntry, WritesTheWholeFile) {
  // The fields are filled by position: name, program, icon, window class, comment.
  const auto text = render_desktop_entry({"My Site", "/opt/My Site.app/Contents/MacOS/VellmarkApp",
                                          "com.vellmark.My_20Site", "com.vellmark.My_20Site", "https://example.com/"});
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.4\n"
            "Name=My Site\n"
            "Comment=https://example.com/\n"
            "Exec=\"/opt/My Site.app/Contents/MacOS/VellmarkApp\"\n"
            "TryExec=/opt/My Site.app/Contents/MacOS/VellmarkApp\n"
            "Icon=com.vellmark.My_20Site\n"
            "StartupWMClass=com.vellmark.My_20Site\n"
            "Terminal=false\n"
            "StartupNotify=true\n"
            "Categories=Network;\n");
}

// Exec is quoted for the command line and then escaped for the key file, while TryExec gets the
// second step alone. The backslash in /a\b is thus doubled twice to four in Exec but once to two
// in TryExec. A '$' becomes \$ and then \\$ in Exec, and stays bare in TryExec. A '%' is doubled
// in Exec and left single in TryExec.
TEST(DesktopEntry, ExecIsOneQuotedArgumentWhateverThePathHolds) {
  const struct {
    std::string path;
    std::string exec;
    std::string try_exec;
  } cases[] = {
      {"/opt/My App/run", R"("/opt/My App/run")", "/opt/My App/run"},
      {R"(/a\b)", R"("/a\\\\b")", R"(/a\\b)"},
      {"/$HOME/x", R"("/\\$HOME/x")", "/$HOME/x"},
      {"/a`b", R"("/a\\`b")", "/a`b"},
      {R"(/a"b)", R"("/a\\"b")", R"(/a"b)"},
      {"/a'b", R"("/a'b")", "/a'b"},
      {"/a\nb\tc\rd", R"("/a\nb\tc\rd")", R"(/a\nb\tc\rd)"},
      {"/ #;&|<>*?()~[]=", R"("/ #;&|<>*?()~[]=")", "/ #;&|<>*?()~[]="},
      {"/caf\xc3\xa9", "\"/caf\xc3\xa9\"", "/caf\xc3\xa9"},
      // With a '%' the path is an argument of the shell (see exec_value).
      {"/50%/%u", R"(/bin/sh -c "exec \\"\\$0\\"" "/50%%/%%u")", "/50%/%u"},
      {R"(/%$\)", R"(/bin/sh -c "exec \\"\\$0\\"" "/%%\\$\\\\")", R"(/%$\\)"},
  };
  for (const auto& c : cases) {
    const auto text = render_desktop_entry({"n", c.path, "", "", ""});
    ASSERT_TRUE(text) << c.path;
    EXPECT_EQ(line_value(*text, "Exec"), c.exec) << c.path;
    EXPECT_EQ(line_value(*text, "TryExec"), c.try_exec) << c.path;
    // And read back as GLib reads a key file.
    const GKeyFilePtr file = load_key_file(*text);
    // Through the shell the path arrives as $0 of the small script, so it is still one argument
    // and is not parsed as shell code.
    const std::vector<std::string> argv = c.path.find('%') == std::string::npos
                                              ? std::vector<std::string>{c.path}
                                              : std::vector<std::string>{"/bin/sh", "-c", "exec \"$0\"", c.path};
    EXPECT_EQ(exec_argv(key_string(file.get(), "Exec")), argv) << c.path;
    EXPECT_EQ(key_string(file.get(), "TryExec"), c.path);
  }
}

TEST(DesktopEntry, ArgumentsAndAHandedAddressReachTheProgramAsGiven) {
  using Args = std::vector<std::string>;
  // Holds a space, quotes, '&' and "%41", so a second round of splitting, quoting or field code
  // expansion would change it.
  const std::string address = "https://example.com/a b?q='x'&y=%41";
  const struct {
    std::string path;
    Args arguments;
    bool takes_address;
    Args argv;  // with the address handed over
  } cases[] = {
      {"/opt/A.app/run", {}, true, {"/opt/A.app/run", address}},
      {"/opt/A.app/run", {"--at-login"}, false, {"/opt/A.app/run", "--at-login"}},
      {"/opt/A.app/run", {"--at-login"}, true, {"/opt/A.app/run", "--at-login", address}},
      {"/opt/A.app/run", {"50% $HOME \"q\" `x`"}, false, {"/opt/A.app/run", "50% $HOME \"q\" `x`"}},
      // Through the shell, which passes on what follows the program.
      {"/50%/run", {"--at-login"}, true, {"/bin/sh", "-c", "exec \"$0\" \"$@\"", "/50%/run", "--at-login", address}},
      {"/50%/run", {}, true, {"/bin/sh", "-c", "exec \"$0\" \"$@\"", "/50%/run", address}},
  };
  for (const auto& c : cases) {
    LauncherEntry entry{"n", c.path, "", "", ""};
    entry.arguments = c.arguments;
    entry.takes_address = c.takes_address;
    const auto text = render_desktop_entry(entry);
    ASSERT_TRUE(text) << c.path;
    const GKeyFilePtr file = load_key_file(*text);
    EXPECT_EQ(exec_argv(key_string(file.get(), "Exec"), address), c.argv) << c.path;
    // Started with no address, the field code leaves nothing behind.
    Args without = c.argv;
    // The address is the last argument in each row that takes one, so dropping the last element
    // gives the expected list.
    if (c.takes_address) without.pop_back();
    EXPECT_EQ(exec_argv(key_string(file.get(), "Exec")), without) << c.path;
  }
  LauncherEntry control{"n", "/x", "", "", ""};
  control.arguments = {"a\x01b"};
  // A control character in an argument fails the whole entry; it is not dropped or replaced.
  EXPECT_FALSE(render_desktop_entry(control));
}

// A key file reader skips blanks after the '=', so a leading space survives only if it is escaped.
// Text that already looks like an escape, such as a literal \s, must come back as those two
// characters. The "%u %f" row shows that these keys keep percent signs as they are, unlike Exec.
TEST(DesktopEntry, TextsReadBackUnchanged) {
  for (const std::string text :
       {"My Site", " leading", "trailing ", "  both  ", R"(back\slash)", R"(\s\n)", "two\nlines", "tab\there",
        "cr\rhere", "caf\xc3\xa9 \xf0\x9f\x98\x80", "semi;colon", "#hash", "[Desktop Entry]", "key=value", "%u %f"}) {
    const auto rendered = render_desktop_entry({text, "/x", text, text, text});
    ASSERT_TRUE(rendered) << text;
    const GKeyFilePtr file = load_key_file(*rendered);
    for (const char* key : {"Name", "Comment", "Icon", "StartupWMClass"}) {
      EXPECT_EQ(key_string(file.get(), key), text) << key;
    }
  }
}

TEST(DesktopEntry, RefusesTextsADesktopFileCannotHold) {
  const struct {
    const char* name;
    // A string with its own length, because the NUL row would end after "a" if it were built from
    // a plain pointer.
    std::string text;
  } cases[] = {
      {"invalid byte", "a\xff"},
      {"lone continuation byte", "\x80"},
      {"overlong slash", "\xc0\xaf"},
      {"overlong three bytes", "\xe0\x80\xaf"},
      {"surrogate", "\xed\xa0\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80"},
      {"cut sequence at the end", "a\xe2\x82"},
      {"NUL", std::string("a\0b", 3)},
      {"other control character", "a\x01"},
      {"escape", "a\x1b[0m"},
      {"DEL", "a\x7f"},
  };
  for (const auto& c : cases) {
    const std::string ok = "fine";
    // One field at a time gets the bad text while the others hold accepted values, so a refusal
    // can be put down to that field.
    EXPECT_FALSE(render_desktop_entry({c.text, "/x", ok, ok, ok})) << "name: " << c.name;
    EXPECT_FALSE(render_desktop_entry({ok, "/x" + c.text, ok, ok, ok})) << "exec: " << c.name;
    EXPECT_FALSE(render_desktop_entry({ok, "/x", c.text, ok, ok})) << "icon: " << c.name;
    EXPECT_FALSE(render_desktop_entry({ok, "/x", ok, c.text, ok})) << "class: " << c.name;
    EXPECT_FALSE(render_desktop_entry({ok, "/x", ok, ok, c.text})) << "comment: " << c.name;
  }
  // The largest characters of each length are fine.
  EXPECT_TRUE(render_desktop_entry({"\xdf\xbf\xef\xbf\xbf\xf4\x8f\xbf\xbf", "/x", "", "", ""}));
}

// Waits for a file the launched program writes; the launch does not wait.
std::optional<std::string> wait_for_file(const fs::path& path) {
  // Gives up after 500 rounds of 20 ms, about ten seconds, so a program that never starts fails
  // the test instead of hanging it.
  for (int i = 0; i < 500; ++i) {
    if (fs::exists(path)) return read_bytes(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

TEST(DesktopEntry, GLibLaunchesTheExactProgram) {
  const ScratchDir scratch;
  const fs::path marker = scratch.path() / "started";
  // The script below puts this path between single quotes, and a quote inside it would end them
  // early.
  ASSERT_EQ(marker.string().find('\''), std::string::npos);
  // Gives each round its own marker, so a file left by an earlier launch cannot satisfy the wait.
  int run = 0;
  for (const char* folder :
       {"a b 'single' \"double\" back\\slash $HOME %u `tick`", "a b 'single' \"double\" back\\slash $HOME `tick`",
        "line\nbreak\ttab #;&|<>*?()~[]= %% \\\\ \\$ \\\""}) {
    SCOPED_TRACE(folder);
    const fs::path dir = scratch.path() / folder;
    fs::create_directories(dir);
    // The program names itself in the marker; renamed into place so the
    // test never reads half of it.
    const fs::path program = dir / "Vellmark App %f";
    const std::string done = marker.string() + std::to_string(++run);
    write_bytes(program,
                "#!/bin/sh\nprintf '%s' \"$0\" > '" + done + ".part' && mv '" + done + ".part' '" + done + "'\n");
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);

    const auto text = render_desktop_entry({"Launch", program, "", "", ""});
    ASSERT_TRUE(text);
    const fs::path entry = scratch.path() / ("launch" + std::to_string(run) + ".desktop");
    write_bytes(entry, *text);

    // GLib refuses an entry whose TryExec or Exec program it cannot find.
    GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(entry.c_str()));
    ASSERT_TRUE(info) << *text;
    GError* error = nullptr;
    // The message is evaluated only when the launch fails, which is when GLib has set the error;
    // the temporary owner then frees it.
    ASSERT_TRUE(g_app_info_launch(G_APP_INFO(info.get()), nullptr, nullptr, &error)) << GErrorPtr(error)->message;
    // The script prints its own $0, so a path that was split, expanded or unescaped wrongly shows
    // up here even if some program did start.
    EXPECT_EQ(wait_for_file(done), program.string());
  }
}

TEST(DesktopEntry, DesktopFileValidateFindsNothingToSay) {
  const std::string validator = DESKTOP_FILE_VALIDATE_PATH;
  if (validator.empty()) GTEST_SKIP() << "desktop-file-validate is not installed";
  const ScratchDir scratch;
  const struct {
    const char* name;
    // The rows that stop after the comment leave the remaining members at their defaults; the last
    // two also set the arguments and ask for an address.
    LauncherEntry entry;
  } cases[] = {
      {"plain",
       {"My Site", "/opt/My Site.app/Contents/MacOS/VellmarkApp", "com.vellmark.MySite", "com.vellmark.MySite",
        "https://example.com/"}},
      {"awkward path",
       {"Site", "/tmp/a 'b' \"c\" \\d $HOME %u `e`\n\t/VellmarkApp", "a.b", "a.b", "https://example.com/?q=%20&x=1"}},
      {"awkward texts",
       {" R&D \\ \"Site\"\nnext", "/x", "app.vellmark.Site._", "x", "caf\xc3\xa9 \xf0\x9f\x98\x80\ttab"}},
      {"no comment, icon or class", {"Bare", "/x", "", "", ""}},
      {"arguments and an address", {"Site", "/x", "", "", "", {}, {"--at-login", "50% \"q\""}, true}},
      {"both through the shell", {"Site", "/50%/x", "", "", "", {}, {"--at-login"}, true}},
  };
  for (const auto& c : cases) {
    const auto text = render_desktop_entry(c.entry);
    ASSERT_TRUE(text) << c.name;
    // The validator objects to a file without the .desktop suffix, so the name matters. Each round
    // overwrites the same file.
    const fs::path file = scratch.path() / "app.vellmark.Site.test.desktop";
    write_bytes(file, *text);
    const auto result = run_tool(validator, {file.string()});
    EXPECT_EQ(result.exit_code, 0) << c.name;
    // The validator can print warnings or hints and still exit with 0, so its output has to be
    // empty as well.
    EXPECT_EQ(result.standard_output + result.standard_error, "") << c.name << "\n" << *text;
  }
}

}  // namespace
}  // namespace vellmark::desktop

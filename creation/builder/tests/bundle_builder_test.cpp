/*
 * Builds whole app bundles in a temporary home folder and checks what is on disk afterwards. Each
 * test makes its own Workbench, changes its request, environment or resource files, runs the build
 * and compares the resulting tree, contents and permission bits. The failure table does this once
 * per row, then builds a second time to show that the leavings of the first do not get in the way.
 * The last two tests call the runtime stage directly, without the rest of the build. The
 * file-creation mask, the captured stderr and the file-size limit belong to a whole process, so
 * the helpers restore them or confine them to a child.
 */
#include "bundle_builder.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <vellmark/build_config.hpp>

#include "config_reading.hpp"
#include "test_support.hpp"

namespace vellmark::builder {
namespace {

using namespace vellmark::builder::testing;

// Every byte counts, the NUL and the byte that is no UTF-8 included.
const std::string runtime_bytes = std::string(
    "\x7f"
    "ELF pretend runtime\0\xff\n",
    23);

// A home folder without Downloads and a maker resource folder filled the way
// the build fills it, with shell-script stand-ins for the two tools.
struct Workbench {
  Workbench() {
    fs::create_directories(home());
    // The templates are the real ones, so a placeholder that no longer matches the stages'
    // constants shows up as a wrong name or address in the built bundle.
    write_file(assets() / "Info.plist.template", read_file(VM_PLIST_TEMPLATE));
    write_file(assets() / "config.json", read_file(VM_CONFIG_TEMPLATE));
    write_file(assets() / "VellmarkApp.template", runtime_bytes, 0755);
    // Deliberately not square, so that square icons in the result prove the resizing and not the
    // source.
    write_png(assets() / "app.png", 300, 200);
    write_fake_sips(root.path() / "tools" / "sips", root.path() / "sips.log");
    write_fake_iconutil(root.path() / "tools" / "iconutil", root.path() / "iconutil.log");
    // The environment is given the addresses of this bench's own two records; a copy of the bench
    // would still point at the records of the first.
    environment = {home(),
                   resources(),
                   root.path() / "tools" / "sips",
                   root.path() / "tools" / "iconutil",
                   build::website_url,
                   {&app_folder, &icons_folder}};
  }
  fs::path home() const { return root.path() / "home"; }
  fs::path resources() const { return root.path() / "maker resources"; }
  fs::path assets() const { return resources() / "assets"; }
  fs::path downloads() const { return home() / "Downloads"; }
  // Follows the default request name. A test that changes request.name cannot use this to find its
  // bundle.
  fs::path bundle() const { return downloads() / "My Site.app"; }
  // Drops the error text; a test that needs the message calls build_bundle itself.
  bool create() { return static_cast<bool>(build_bundle(environment, request)); }

  TempFolder root;
  GuardedText app_folder, icons_folder;
  BuildEnvironment environment;
  BuildRequest request{"My Site", "https://example.com/page?a=1", "default"};
};

// Sets the file-creation mask for one test.
class ScopedUmask {
 public:
  // umask answers the mask it replaces, so setting the new one and saving the old one is a single
  // call.
  explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
  // Runs on an early return from a failed ASSERT too, so the mask never leaks into the next test.
  ~ScopedUmask() { ::umask(saved_); }

 private:
  mode_t saved_;
};

// Goes through the shell, so callers quote paths themselves: the bundle's name holds a space. Only
// standard output is collected, the exit status is dropped, and a command that cannot be started
// gives an empty string.
std::string run_command(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

// Compared as a whole set, so a leftover such as icon.iconset fails a test just as a missing file
// does.
const std::set<std::string> complete_bundle = {"Contents",
                                               "Contents/Info.plist",
                                               "Contents/MacOS",
                                               "Contents/MacOS/VellmarkApp",
                                               "Contents/Resources",
                                               "Contents/Resources/config.json",
                                               "Contents/Resources/icon.icns"};

TEST(CreateApp, BuildsTheCompleteBundleWithTheRealTools) {
  Workbench bench;
  bench.environment.sips = VM_SIPS_TOOL;
  bench.environment.iconutil = VM_ICONUTIL_TOOL;
  ASSERT_TRUE(bench.create());

  EXPECT_EQ(tree_of(bench.bundle()), complete_bundle);

  // Python's own property-list parser reads the file, independently of the project's code, and
  // hands it over as JSON so that values keep their types: the high-resolution flag must be a real
  // boolean, not the text "true".
  const auto plist =
      nlohmann::json::parse(run_command("/usr/bin/python3 -c 'import json, plistlib, sys; "
                                        "print(json.dumps(plistlib.load(open(sys.argv[1], \"rb\"))))' '" +
                                        (bench.bundle() / "Contents" / "Info.plist").string() + "'"));
  EXPECT_EQ(plist.at("CFBundleExecutable"), "VellmarkApp");
  EXPECT_EQ(plist.at("CFBundleIconFile"), "icon.icns");
  EXPECT_EQ(plist.at("CFBundleName"), "My Site");
  EXPECT_EQ(plist.at("CFBundleDisplayName"), "My Site");
  EXPECT_EQ(plist.at("CFBundlePackageType"), "APPL");
  EXPECT_EQ(plist.at("NSHighResolutionCapable"), true);

  const auto config = read_config(bench.bundle() / "Contents" / "Resources" / "config.json");
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->url, "https://example.com/page?a=1");
  EXPECT_EQ(config->title, "My Site");

  // An independent ICNS reader finds one element for each of the ten images.
  const auto listing =
      run_command("icns2png -l '" + (bench.bundle() / "Contents" / "Resources" / "icon.icns").string() + "'");
  EXPECT_NE(listing.find("10 elements total"), std::string::npos) << listing;
  // The count alone would still be ten if one type appeared twice and another were missing.
  for (const char* type :
       {"'icp4'", "'ic11'", "'icp5'", "'ic12'", "'ic07'", "'ic13'", "'ic08'", "'ic14'", "'ic09'", "'ic10'"})
    EXPECT_NE(listing.find(type), std::string::npos) << type << " missing in:\n" << listing;
  // Square although the source is 300x200.
  for (const char* size : {"256x256", "512x512", "1024x1024"})
    EXPECT_NE(listing.find(size), std::string::npos) << size << " missing in:\n" << listing;

  const auto runtime = bench.bundle() / "Contents" / "MacOS" / "VellmarkApp";
  EXPECT_EQ(read_file(runtime), runtime_bytes);
  EXPECT_EQ(file_mode(runtime), 0755u);

  // The records keep the last build's paths.
  EXPECT_EQ(bench.app_folder.text, bench.bundle().string());
  // The icon set was made inside the bundle while it was built under its hidden name.
  const fs::path iconset(bench.icons_folder.text);
  // Four steps up from icon.iconset: Resources, Contents, the hidden bundle folder, Downloads.
  // Three steps therefore give the hidden bundle, which the next checks look at.
  EXPECT_EQ(iconset.parent_path().parent_path().parent_path().parent_path(), bench.downloads());
  EXPECT_TRUE(iconset.parent_path().parent_path().parent_path().filename().string().starts_with(".My Site.app."))
      << iconset;
  EXPECT_EQ(iconset.filename(), "icon.iconset");
  // The hidden name must be gone after success, since the folder was renamed and not copied to its
  // final name.
  EXPECT_FALSE(fs::exists(iconset.parent_path().parent_path().parent_path()));
}

TEST(CreateApp, MakesAMissingDownloadsFolderAndFoldersUnderTheUmask) {
  Workbench bench;
  // The same picture, but given by path, so the build takes the route of a user's own icon instead
  // of looking up the default one.
  bench.request.icon = (bench.assets() / "app.png").string();
  // Set after the bench is made, so only what the build itself creates is affected.
  ScopedUmask mask(027);
  ASSERT_TRUE(bench.create());
  EXPECT_EQ(tree_of(bench.bundle()), complete_bundle);
  // Folders are asked for with 0777, and 0777 without the bits of 027 leaves 0750.
  for (const auto& folder : {bench.downloads(), bench.bundle(), bench.bundle() / "Contents",
                             bench.bundle() / "Contents" / "MacOS", bench.bundle() / "Contents" / "Resources"})
    EXPECT_EQ(file_mode(folder), 0750u) << folder;
}

// One row of the failure table: how to spoil a fresh bench, and what must be true once the build
// has failed.
struct FailureCase {
  const char* label;
  std::function<void(Workbench&)> arrange;
  // Runs before the second build, while the leavings of the first are still untouched.
  std::function<void(Workbench&)> check;
  // An empty string is not the same as nothing: it demands that stderr stay silent.
  std::optional<std::string> expected_stderr;  // nothing: a tool's own complaint, not checked
  // A full disk: no file of the build (tools included) may grow past this.
  std::optional<rlim_t> file_size_limit = std::nullopt;
  // Another app's bundle sits in Downloads and must come through unchanged.
  bool other_bundle = false;
  // What the build answers; the front end prints it.
  std::optional<std::string> expected_error = std::nullopt;
};

// Create under a file-size limit, in a child process so the limit ends with
// it. Writes past the limit fail with EFBIG, as they fail with ENOSPC on a
// full disk, instead of ending the process with SIGXFSZ.
bool create_with_file_size_limit(Workbench& bench, rlim_t limit) {
  // The child works on a copy of the bench in memory, so only its files and its exit status reach
  // the parent; error texts and recorded paths do not. It leaves through _exit, which runs no
  // destructors, so the shared temporary folder is not deleted under the parent.
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Lowers the soft and the hard limit together. Tools started by the build inherit it.
    const rlimit cap{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) ::_exit(2);
    ::_exit(bench.create() ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) ADD_FAILURE() << "cannot run Create in a child";
  // Code 0 is a built bundle and 1 a refused or failed one. Code 2 means the limit could not be
  // set, which must not pass for the expected failure.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "Create did not end normally: " << status;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An image tool stand-in that writes, for each size, a PNG header of that
// size followed by 4 KiB of padding: enough for the real iconutil to pack,
// and an icon file of ten of them weighs 40 KiB.
void use_header_sips(Workbench& bench) {
  const fs::path pictures = bench.root.path() / "pictures";
  // Seven files serve all ten pictures, because some double-size pictures have the same side as a
  // larger plain one, such as 32 or 256.
  for (int side : {16, 32, 64, 128, 256, 512, 1024}) {
    // Eight signature bytes, a four-byte length and the four letters IHDR make 16. The length is
    // given explicitly because the text contains NULs. The announced 13 bytes are width, height
    // and the five bytes added below.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // Width, then height, highest byte first as PNG wants: 256 becomes 00 00 01 00.
    for (int value : {side, side})
      for (int shift : {24, 16, 8, 0}) png += static_cast<char>((value >> shift) & 0xff);
    png.append("\x08\x06\0\0\0", 5);
    // Makes each picture 4125 bytes, well under the 16 KiB limit of the full-disk case, while ten
    // of them exceed it. The failure thus falls on the packed icon and not on a resize.
    png.append(4096, '\0');
    write_file(pictures / (std::to_string(side) + ".png"), png);
  }
  // Matches the icon stage's argument order: -z, pixels, pixels, source, --out, target. So $2 is
  // the size and $6 the file to write.
  write_script(bench.environment.sips, "exec cp '" + pictures.string() + "'/\"$2\".png \"$6\"\n");
  bench.environment.iconutil = VM_ICONUTIL_TOOL;
}

const std::set<std::string> other_bundle_tree = {"Contents", "Contents/Info.plist", "Contents/MacOS",
                                                 "Contents/MacOS/VellmarkApp"};

// A failed build leaves nothing in Downloads but what was there before
// (another app's bundle, in some cases): a retry is never blocked by a part.
void nothing_left(Workbench& b) {
  // Hidden entries are listed too, so an abandoned build folder is caught. Downloads itself must
  // exist, or the iterator throws.
  std::set<std::string> top;
  for (const auto& entry : fs::directory_iterator(b.downloads())) top.insert(entry.path().filename().string());
  top.erase("Other.app");
  // The message is evaluated only when the check fails, so begin() is not dereferenced on an empty
  // set.
  EXPECT_TRUE(top.empty()) << *top.begin();
}

TEST(CreateApp, FailuresAnswerFalseAndLeaveNothingBehind) {
  // Rows are filled by position: label, arrange, check, expected stderr, then optionally size
  // limit, other bundle and expected error.
  const FailureCase cases[] = {
      {"home folder unknown", [](Workbench& b) { b.environment.home.reset(); },
       [](Workbench& b) { EXPECT_TRUE(tree_of(b.home()).empty()); }, ""},
      {"folder already at the bundle path",
       [](Workbench& b) { write_file(b.bundle() / "Contents" / "mine.txt", "keep me"); },
       [](Workbench& b) {
         // What already has the name belongs to the user: the build must refuse, neither merging
         // into the folder nor replacing it.
         EXPECT_EQ(tree_of(b.bundle()), (std::set<std::string>{"Contents", "Contents/mine.txt"}));
         EXPECT_EQ(read_file(b.bundle() / "Contents" / "mine.txt"), "keep me");
       },
       ""},
      {"file already at the bundle path", [](Workbench& b) { write_file(b.bundle(), "a plain file"); },
       [](Workbench& b) {
         EXPECT_TRUE(fs::is_regular_file(b.bundle()));
         EXPECT_EQ(read_file(b.bundle()), "a plain file");
       },
       ""},
      {"dangling link at the bundle path",
       [](Workbench& b) {
         // A plain existence test follows links and would call this path free, so the case needs a
         // build that looks at the link itself.
         fs::create_directories(b.downloads());
         fs::create_symlink(b.root.path() / "nowhere", b.bundle());
       },
       [](Workbench& b) {
         EXPECT_TRUE(fs::is_symlink(b.bundle()));
         // Nothing may be written through the link either.
         EXPECT_FALSE(fs::exists(b.root.path() / "nowhere"));
       },
       ""},
      {"third resize fails", [](Workbench& b) { write_fake_sips(b.environment.sips, b.root.path() / "sips.log", 3); },
       nothing_left, ""},
      {"packing fails",
       [](Workbench& b) { write_fake_iconutil(b.environment.iconutil, b.root.path() / "iconutil.log", 2); },
       nothing_left, ""},
      {"property-list template missing", [](Workbench& b) { fs::remove(b.assets() / "Info.plist.template"); },
       nothing_left, ""},
      {"configuration template missing", [](Workbench& b) { fs::remove(b.assets() / "config.json"); }, nothing_left,
       ""},
      {"runtime resource missing", [](Workbench& b) { fs::remove(b.assets() / "VellmarkApp.template"); }, nothing_left,
       ""},
      {"refused input: name with a slash", [](Workbench& b) { b.request.name = "Evil/Name"; },
       [](Workbench& b) { EXPECT_TRUE(tree_of(b.home()).empty()); }, ""},
      {"refused input: name climbing up", [](Workbench& b) { b.request.name = ".."; },
       [](Workbench& b) { EXPECT_TRUE(tree_of(b.home()).empty()); }, ""},
      {"refused input: name with an ampersand", [](Workbench& b) { b.request.name = "Tom & Jerry"; },
       [](Workbench& b) { EXPECT_TRUE(tree_of(b.home()).empty()); }, ""},
      {"refused input: name with markup", [](Workbench& b) { b.request.name = "A <b>"; },
       [](Workbench& b) { EXPECT_TRUE(tree_of(b.home()).empty()); }, ""},
      {"refused input: name with a NUL", [](Workbench& b) { b.request.name = std::string("My\0Site", 7); },
       [](Workbench& b) { EXPECT_TRUE(tree_of(b.home()).empty()); }, ""},
      {"refused input: empty name", [](Workbench& b) { b.request.name = ""; },
       [](Workbench& b) { EXPECT_TRUE(tree_of(b.home()).empty()); }, ""},
      {"refused input: address with a space in the host", [](Workbench& b) { b.request.url = "http://my host.test/"; },
       [](Workbench& b) { EXPECT_TRUE(tree_of(b.home()).empty()); }, ""},
      {"refused input: address with a port above 65535",
       [](Workbench& b) { b.request.url = "http://example.test:65536/"; },
       [](Workbench& b) { EXPECT_TRUE(tree_of(b.home()).empty()); }, ""},
      {"refused input: address of another scheme", [](Workbench& b) { b.request.url = "file:///etc/passwd"; },
       [](Workbench& b) { EXPECT_TRUE(tree_of(b.home()).empty()); }, ""},
      // Found by fuzzing the command bridge: checked only up to the NUL.
      {"refused input: address with a NUL",
       [](Workbench& b) { b.request.url = std::string("https://example.com/\0<anything>", 31); },
       [](Workbench& b) { EXPECT_TRUE(tree_of(b.home()).empty()); }, ""},
      {"resource folder unknown with an own icon",
       [](Workbench& b) {
         // With its own icon the build gets past the icon stage, which would otherwise stop first
         // with the default icon's message. The missing folder is then reported by the
         // property-list stage.
         b.request.icon = (b.assets() / "app.png").string();
         b.environment.resource_folder.reset();
       },
       nothing_left, "", std::nullopt, false, "failed to resolve info.plist file"},

      // What a real disk does.
      {"Downloads is a file", [](Workbench& b) { write_file(b.downloads(), "not a folder"); },
       [](Workbench& b) {
         EXPECT_EQ(read_file(b.downloads()), "not a folder");
         EXPECT_EQ(tree_of(b.home()), std::set<std::string>{"Downloads"});
       },
       ""},
      {"Downloads is a dangling link", [](Workbench& b) { fs::create_symlink(b.root.path() / "gone", b.downloads()); },
       [](Workbench& b) {
         EXPECT_TRUE(fs::is_symlink(b.downloads()));
         // symlink_status does not follow links, so even a link created at that place would count
         // as something left there.
         EXPECT_FALSE(fs::exists(fs::symlink_status(b.root.path() / "gone")));
       },
       ""},
      {"disk full while writing icon.icns", use_header_sips, nothing_left, std::nullopt, 16 * 1024, true},
      {"disk full while writing the runtime",
       [](Workbench& b) { write_file(b.assets() / "VellmarkApp.template", std::string(64 * 1024, 'r'), 0755); },
       nothing_left, "", 16 * 1024, true},
      {"resource folder vanished before Create", [](Workbench& b) { fs::remove_all(b.resources()); }, nothing_left,
       std::nullopt, std::nullopt, true},
      {"resource folder vanished while packing the icon",
       [](Workbench& b) {
         // The third argument is the icon set folder; cutting its suffix turns icon.iconset into
         // icon.icns, where the packed file belongs. Packing therefore succeeds, and it is a later
         // stage that finds its resource gone.
         write_script(b.environment.iconutil,
                      "rm -rf '" + b.resources().string() + "'\nprintf 'icns' > \"${3%.iconset}.icns\"\n");
       },
       nothing_left, "", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Workbench bench;
    // Put in place before arrange runs; writing it also creates Downloads.
    const fs::path other = bench.downloads() / "Other.app";
    if (c.other_bundle) {
      write_file(other / "Contents" / "Info.plist", "<plist/>");
      write_file(other / "Contents" / "MacOS" / "VellmarkApp", runtime_bytes, 0755);
    }
    c.arrange(bench);
    ::testing::internal::CaptureStderr();
    // Stays empty for cases with a size limit, since the child's message does not come back. Such
    // a row cannot set an expected error.
    std::string error;
    if (c.file_size_limit) {
      EXPECT_FALSE(create_with_file_size_limit(bench, *c.file_size_limit));
    } else {
      const auto built = build_bundle(bench.environment, bench.request);
      EXPECT_FALSE(built);
      if (!built) error = built.error();
    }
    // The capture works on the descriptor, so it also holds what the tools print, not just this
    // process.
    const std::string written = ::testing::internal::GetCapturedStderr();
    if (c.expected_stderr) {
      EXPECT_EQ(written, *c.expected_stderr);
    }
    if (c.expected_error) {
      EXPECT_EQ(error, *c.expected_error);
    }
    c.check(bench);
    if (c.other_bundle) {
      EXPECT_EQ(tree_of(other), other_bundle_tree);
      EXPECT_EQ(read_file(other / "Contents" / "Info.plist"), "<plist/>");
      EXPECT_EQ(read_file(other / "Contents" / "MacOS" / "VellmarkApp"), runtime_bytes);
    }

    // Nothing left blocks a retry: it fails only while the cause is still
    // there, leaving the same, or makes the whole app once it has passed.
    const auto left = tree_of(bench.home());
    ::testing::internal::CaptureStderr();
    // Runs in this process without the size limit, so the full-disk cases get their space back
    // here.
    const bool again = bench.create();
    ::testing::internal::GetCapturedStderr();
    if (again) {
      EXPECT_EQ(tree_of(bench.bundle()), complete_bundle);
    } else {
      // A second failure must not pile up anything: the whole home folder, the other app included,
      // looks as it did after the first.
      EXPECT_EQ(tree_of(bench.home()), left);
    }
  }
}

TEST(RuntimeStage, CopyKeepsThePermissionBitsAndReplacesAnExistingFile) {
  // With this mask a file created with 0777 ends up as 0755, so the 0777 round passes only if the
  // stage sets the bits explicitly.
  ScopedUmask mask(022);
  for (unsigned mode : {0755u, 0777u, 0700u, 0555u}) {
    for (bool existing : {false, true}) {
      SCOPED_TRACE(::testing::Message() << std::oct << mode << (existing ? " over an old file" : ""));
      Workbench bench;
      const auto target = bench.bundle() / "Contents" / "MacOS" / "VellmarkApp";
      // The old text is 29 bytes against 23 of the runtime, so a copy that did not cut the file
      // would leave six stale bytes. Its mode 0600 is none of those tested, so keeping the old
      // mode would show as well.
      if (existing) write_file(target, "an older, longer runtime file", 0600);
      // Needed for the round without an old file, where nothing has made the folder yet.
      fs::create_directories(target.parent_path());
      fs::permissions(bench.assets() / "VellmarkApp.template", static_cast<fs::perms>(mode));
      // No rename follows when the stage runs alone, so the working folder and the finished one
      // are the same path. The scratch path stays empty.
      ASSERT_TRUE(run_runtime_stage({bench.bundle(), {}, bench.bundle()}, bench.resources()));
      EXPECT_EQ(read_file(target), runtime_bytes);
      EXPECT_EQ(file_mode(target), mode);
    }
  }
}

TEST(RuntimeStage, UnknownResourceFolderAnswersItsMessage) {
  Workbench bench;
  ::testing::internal::CaptureStderr();
  const Status stage = run_runtime_stage({bench.bundle(), {}, bench.bundle()}, std::nullopt);
  // Answered, not printed: the front end prints it once.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // Stops here on an unexpected success, before error() is read.
  ASSERT_FALSE(stage);
  EXPECT_EQ(stage.error(), "failed to resolve VellmarkApp file");
}

}  // namespace
}  // namespace vellmark::builder

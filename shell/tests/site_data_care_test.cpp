/*
 * Covers the care of stored site data in three layers. sqlite_store_state judges a database from
 * its first bytes, its length and whether a log lies beside it; set_aside_name finds a free name
 * for a damaged one; look_after_site_data applies this to a folder, renames what is damaged and
 * returns a line for each finding. The first two are tested on plain values, the last on real
 * files in a temporary folder. The databases are built from hand-made headers, so SQLite itself is
 * not needed.
 */
#include "site_data_care.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using shell::StoreState;

// Stores the lowest byte last and works towards the front, which gives the big-endian order of
// SQLite's header. The value 4096 with width 2 at offset 16 becomes 0x10 at 16 and 0x00 at 17.
// Bits that do not fit the width are dropped, and the range from at to at + width must already lie
// inside the string.
void put_be(std::string& bytes, std::size_t at, std::uint32_t value, int width) {
  for (int i = width - 1; i >= 0; --i, value >>= 8) bytes[at + i] = static_cast<char>(value & 0xff);
}

// The first 100 bytes of an SQLite database with the given header fields.
std::string header(std::uint32_t page_size_field, std::uint32_t pages, std::uint32_t counter, std::uint32_t valid_for) {
  std::string bytes(100, '\0');
  // The length is given twice because the sixteenth byte of the signature is a NUL. Without it the
  // string would end at the NUL and the signature would be one byte short.
  bytes.replace(0, 16, std::string("SQLite format 3\0", 16));
  put_be(bytes, 16, page_size_field, 2);
  put_be(bytes, 24, counter, 4);
  put_be(bytes, 28, pages, 4);
  // SQLite's page count at offset 28 holds only if this number equals the change counter at offset
  // 24. Different values for counter and valid_for therefore make a header with a stale page
  // count.
  put_be(bytes, 92, valid_for, 4);
  return bytes;
}

TEST(SiteDataCare, JudgesAnSqliteFileByItsHeaderAndLength) {
  const std::string three_pages = header(4096, 3, 7, 7);
  // Worked through: the header with counters 7 and 6 states 9 pages, but that is stale, so only
  // whole pages matter. 8192 bytes are 2 pages and sound, 8202 leave 10 bytes over and are cut
  // short. A log beside the file excuses missing pages, yet it does not turn bytes without a valid
  // header into a database.
  struct Case {
    const char* label;
    std::string head;
    // Passed apart from the head, so a row can speak of a file of 131072 bytes without building
    // one.
    std::uint64_t size;
    bool has_log;
    StoreState state;
  } cases[] = {
      {"whole database", three_pages, 3 * 4096, false, StoreState::Sound},
      {"grown past its stated pages", three_pages, 4 * 4096, false, StoreState::Sound},
      {"empty file is an empty database", "", 0, false, StoreState::Sound},
      {"one page short", three_pages, 2 * 4096, false, StoreState::CutShort},
      {"cut inside a page", three_pages, 3 * 4096 - 1, false, StoreState::CutShort},
      {"a write-ahead log may hold the rest", three_pages, 2 * 4096, true, StoreState::Sound},
      {"stale page count: whole pages", header(4096, 9, 7, 6), 2 * 4096, false, StoreState::Sound},
      {"stale page count: part of a page", header(4096, 9, 7, 6), 2 * 4096 + 10, false, StoreState::CutShort},
      {"page count zero", header(1024, 0, 1, 1), 5 * 1024, false, StoreState::Sound},
      {"65536-byte pages are stored as 1", header(1, 2, 3, 3), 2 * 65536, false, StoreState::Sound},
      {"65536-byte pages, one missing", header(1, 2, 3, 3), 65536, false, StoreState::CutShort},
      {"garbage", std::string(100, 'g'), 700, false, StoreState::NotADatabase},
      {"header cut short", three_pages.substr(0, 40), 40, false, StoreState::NotADatabase},
      {"page size not a power of two", header(4000, 3, 7, 7), 12000, false, StoreState::NotADatabase},
      {"page size too small", header(256, 3, 7, 7), 768, false, StoreState::NotADatabase},
      {"garbage with a log beside it", std::string(100, 'g'), 700, true, StoreState::NotADatabase},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::sqlite_store_state(c.head, c.size, c.has_log), c.state) << c.label;
  }
}

TEST(SiteDataCare, ASetAsideNameIsNeverOneInUse) {
  // Static, so the lambda can use the list without capturing it. Its contents would outlive a
  // call, so each part of the test assigns the whole list before asking.
  static std::vector<std::string> used;
  const auto taken = [](const fs::path& path) {
    return std::find(used.begin(), used.end(), path.string()) != used.end();
  };
  used = {};
  EXPECT_EQ(shell::set_aside_name("/d/cookies.sqlite", taken), "/d/cookies.sqlite.damaged");
  // Numbering starts at 2: the plain .damaged name is tried first, then .damaged-2, and with both
  // taken the answer is .damaged-3.
  used = {"/d/cookies.sqlite.damaged", "/d/cookies.sqlite.damaged-2"};
  EXPECT_EQ(shell::set_aside_name("/d/cookies.sqlite", taken), "/d/cookies.sqlite.damaged-3");
}

// GoogleTest builds a new fixture object for each test, so every test begins with its own empty
// folder.
class SiteDataFolder : public ::testing::Test {
 protected:
  void write(const std::string& relative, const std::string& bytes) {
    fs::create_directories((folder_.path() / relative).parent_path());
    // Binary mode keeps the bytes as given. The unnamed stream closes with the statement, so the
    // file is complete before the code under test opens it.
    std::ofstream(folder_.path() / relative, std::ios::binary) << bytes;
  }
  std::string read(const std::string& relative) {
    std::ifstream in(folder_.path() / relative, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so a test that must tell absent from
    // empty uses has().
    return {std::istreambuf_iterator<char>(in), {}};
  }
  bool has(const std::string& relative) { return fs::exists(folder_.path() / relative); }
  std::string folder() const { return folder_.path().string(); }

  vellmark::testing::TempFolder folder_;
};

TEST_F(SiteDataFolder, SoundStoresAreLeftAloneAndNothingIsSaid) {
  // 100 header bytes and 924 zeros make 1024, exactly the 2 pages of 512 that the header states.
  const std::string database = header(512, 2, 1, 1) + std::string(924, '\0');
  write("cookies.sqlite", database);
  write("localstorage/http_a.test_0.localstorage", database);
  EXPECT_EQ(shell::look_after_site_data(folder_.path()).lines, std::vector<std::string>{});
  // Comparing the bytes shows that looking at a sound store neither moves nor rewrites it.
  EXPECT_EQ(read("cookies.sqlite"), database);
  EXPECT_EQ(read("localstorage/http_a.test_0.localstorage"), database);
}

TEST_F(SiteDataFolder, ANewFolderIsNoFinding) {
  EXPECT_EQ(shell::look_after_site_data(folder_.path()).lines, std::vector<std::string>{});
}

TEST_F(SiteDataFolder, DamagedStoresAreSetAsideWithTheirJournalsNeverDeleted) {
  write("cookies.sqlite", "garbage");
  write("cookies.sqlite-journal", "journal");
  // Occupies the first free name, which forces the new damaged file to .damaged-2 and shows that
  // an older one is not overwritten.
  write("cookies.sqlite.damaged", "from an earlier start");
  // 100 + 412 bytes are one page of 512 where the header states four, so this store counts as cut
  // short.
  const std::string cut = header(512, 4, 1, 1) + std::string(412, '\0');
  write("localstorage/https_b.test_0.localstorage", cut);
  write("localstorage/notes.txt", "not a store");

  const auto lines = shell::look_after_site_data(folder_.path()).lines;
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "Site data in " + folder() + " was damaged: cookies.sqlite is set aside as cookies.sqlite.damaged-2",
                "Site data in " + folder() +
                    " was damaged: https_b.test_0.localstorage is set aside as "
                    "https_b.test_0.localstorage.damaged",
            }));
  EXPECT_FALSE(has("cookies.sqlite"));
  EXPECT_EQ(read("cookies.sqlite.damaged-2"), "garbage");
  // SQLite finds a journal by the database's name plus a suffix. The journal therefore follows the
  // new name, .damaged-2-journal, and the pair stays together.
  EXPECT_EQ(read("cookies.sqlite.damaged-2-journal"), "journal");
  EXPECT_EQ(read("cookies.sqlite.damaged"), "from an earlier start");
  EXPECT_EQ(read("localstorage/https_b.test_0.localstorage.damaged"), cut);
  // These bytes are no database either, yet the file stays where it is: a file has to be named
  // like a store before it is judged.
  EXPECT_EQ(read("localstorage/notes.txt"), "not a store");
  // Once set aside, the next start finds nothing more to say.
  EXPECT_EQ(shell::look_after_site_data(folder_.path()).lines, std::vector<std::string>{});
}

TEST_F(SiteDataFolder, AFolderThatTakesNoWritesIsNamed) {
  // The folder is not created, neither here nor by the check, so the expected line ends in the
  // system's own text for a path that does not exist.
  const fs::path missing = folder_.path() / "gone";
  const auto check = shell::look_after_site_data(missing);
  EXPECT_EQ(check.lines, std::vector<std::string>{"Site data in " + missing.string() +
                                                  " cannot be kept: No such file or directory"});
  EXPECT_FALSE(check.takes_writes);
}

}  // namespace

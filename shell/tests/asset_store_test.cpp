#include "shell/asset_store.hpp"

#include <gtest/gtest.h>

#include "packed.hpp"

#include <string>
#include <vector>

namespace {

class AssetStoreTest : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, so the packed bytes must stay ahead of
  // `entries`, and `entries` ahead of `store`.
  std::vector<unsigned char> index = packed("<p>home</p>"), about = packed("<p>about</p>"),
                             docs = packed("<p>docs</p>"), script = packed(std::string(100000, 'x'));
  std::vector<shell::AssetEntry> entries = {
      {"/index.html", "text/html", index},
      {"/about.html", "text/html", about},
      {"/docs/index.html", "text/html", docs},
      {"/app.js", "text/javascript", script},
  };
  shell::AssetStore store{entries};
};

TEST_F(AssetStoreTest, ResolvesPathsAndFallsBackInOrder) {
  struct Case {
    const char* request;
    // `/about` gains `.html`, `/docs` has no such page and gets its folder's index, and an
    // unmatched path ends at `/index.html`. Even `/` counts as falling back.
    const char* answered_by;
    bool fell_back;
  };
  const Case cases[] = {
      {"/app.js", "/app.js", false},       {"/index.html", "/index.html", false}, {"/about", "/about.html", true},
      {"/docs", "/docs/index.html", true}, {"/docs/", "/docs/index.html", true},  {"/missing.css", "/index.html", true},
      {"/", "/index.html", true},
  };
  for (const auto& c : cases) {
    auto lookup = store.resolve(c.request);
    // Stops the test on a null entry, since the next line reads through it.
    ASSERT_NE(lookup.entry, nullptr) << c.request;
    EXPECT_EQ(lookup.entry->path, c.answered_by) << c.request;
    EXPECT_EQ(lookup.fell_back, c.fell_back) << c.request;
  }
}

TEST_F(AssetStoreTest, DecompressesWholeEntries) {
  EXPECT_EQ(shell::AssetStore::decompress(*store.find("/index.html")), "<p>home</p>");
  // Larger than one decoding buffer.
  EXPECT_EQ(shell::AssetStore::decompress(*store.find("/app.js")), std::string(100000, 'x'));
}

TEST(AssetStore, EmptyStoreAnswersNothingAndCorruptDataIsRefused) {
  shell::AssetStore empty;
  EXPECT_EQ(empty.resolve("/index.html").entry, nullptr);

  const unsigned char garbage[] = {1, 2, 3, 4, 5};
  shell::AssetEntry broken{"/index.html", "text/html", garbage};
  EXPECT_FALSE(shell::AssetStore::decompress(broken).has_value());
}

}  // namespace

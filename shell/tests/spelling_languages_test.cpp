/*
 * Checks how spelling_languages narrows a list of locale names to names of languages. Entries with
 * a character set or a modifier do not appear in the result, nor do C and POSIX. The remaining
 * names keep their order, region before bare language, and the result may be empty.
 */
#include "spelling_languages.hpp"

#include <gtest/gtest.h>

namespace {

TEST(SpellingLanguages, OnlyNamesOfLanguagesAreKeptInTheirOrder) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* label;
    Names locale_names;
    Names languages;
  } cases[] = {
      {"a region and its language", {"de_CH.UTF-8", "de_CH", "de.UTF-8", "de", "C.UTF-8", "C"}, {"de_CH", "de"}},
      {"a modifier is passed over", {"sr_RS@latin", "sr_RS", "sr@latin", "sr", "C"}, {"sr_RS", "sr"}},
      {"the C locale alone", {"C"}, {}},
      {"POSIX", {"POSIX"}, {}},
      {"several languages", {"fr_FR", "fr", "en_GB", "en"}, {"fr_FR", "fr", "en_GB", "en"}},
      {"none", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::spelling_languages(c.locale_names), c.languages) << c.label;
}

}  // namespace

/*
 * Checks MakeAppTitle against a table of product names, one test per row, named after the row.
 * Titles of forty characters or fewer stay whole. Longer ones lose words from the end until they
 * fit, and a single word longer than forty is cut at the fortieth character.
 */
#include <gtest/gtest.h>

#include "app/AppTitle.h"

namespace calvenor {
namespace {

struct TitleCase {
  const char* name;
  const char* product_name;
  const char* title;
};

class AppTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(AppTitleTest, KeepsAtMostFortyCharactersWordByWord) {
  EXPECT_EQ(MakeAppTitle(QString::fromLatin1(GetParam().product_name)).toStdString(),
            GetParam().title);
}

// "Calvenor Joins Comma Separated Text File" is exactly 40 characters, so one more letter drops
// the whole last word, leaving 35. In the last row, "…FilesQui" ends at character 40.
const TitleCase kTitleCases[] = {
    {"ProductNameWhole", "Calvenor", "Calvenor"},
    {"FortyCharactersWhole", "Calvenor Joins Comma Separated Text File",
     "Calvenor Joins Comma Separated Text File"},
    {"FortyOneLosesLastWord", "Calvenor Joins Comma Separated Text Files",
     "Calvenor Joins Comma Separated Text"},
    {"LongerLosesWordsUntilItFits", "Calvenor Joins Comma Separated Value Files Quickly And Safely",
     "Calvenor Joins Comma Separated Value"},
    {"OneLongWordIsCut", "CalvenorJoinsCommaSeparatedValueFilesQuickly",
     "CalvenorJoinsCommaSeparatedValueFilesQui"},
};

INSTANTIATE_TEST_SUITE_P(Titles, AppTitleTest, ::testing::ValuesIn(kTitleCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace calvenor

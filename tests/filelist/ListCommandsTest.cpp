#include <gtest/gtest.h>

#include <ostream>

#include "filelist/FakeListControl.h"
#include "filelist/ListCommands.h"

namespace calvenor {
namespace {

using testing::FakeListControl;
using testing::Fill;
using testing::RecordingTaskHost;
using testing::Texts;

enum class Command { kMoveUp, kMoveDown, kRemove, kClear };

// What the list and its control look like after a command.
struct Outcome {
  std::vector<std::string> entries;
  std::vector<int> selected;
  std::vector<int> made_visible;
  int focus_calls = 0;

  bool operator==(const Outcome&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    out << "entries [";
    for (const auto& e : o.entries) out << e << ' ';
    out << "] selected [";
    for (int i : o.selected) out << i << ' ';
    out << "] visible [";
    for (int i : o.made_visible) out << i << ' ';
    return out << "] focus " << o.focus_calls;
  }
};

struct CommandCase {
  const char* name;
  Command command;
  std::vector<std::string> entries;
  int current;
  bool busy;
  Outcome expected;
};

class ListCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ListCommandTest, GivesExpectedListAndControlCalls) {
  const CommandCase& c = GetParam();
  FileList list;
  Fill(list, c.entries);
  FakeListControl control;
  control.current = c.current;
  RecordingTaskHost host;
  switch (c.command) {
    case Command::kMoveUp:
      MoveUp(list, control, c.busy, host);
      break;
    case Command::kMoveDown:
      MoveDown(list, control, c.busy, host);
      break;
    case Command::kRemove:
      RemoveCurrentEntry(list, control, c.busy);
      break;
    case Command::kClear:
      ClearList(list, c.busy, host);
      break;
  }
  EXPECT_EQ((Outcome{Texts(list), control.selected, control.made_visible, control.focus_calls}),
            c.expected);
  EXPECT_TRUE(host.reports.empty());
}

const CommandCase kCommandCases[] = {
    {"UpThirdOfFour",
     Command::kMoveUp,
     {"A", "B", "C", "D"},
     3,
     false,
     {{"A", "C", "B", "D"}, {2}, {2}, 1}},
    {"UpSecondBecomesFirst", Command::kMoveUp, {"A", "B"}, 2, false, {{"B", "A"}, {1}, {1}, 1}},
    {"UpFirstOnlyTakesFocus", Command::kMoveUp, {"A", "B"}, 1, false, {{"A", "B"}, {}, {}, 1}},
    {"UpSingleEntryOnlyTakesFocus", Command::kMoveUp, {"A"}, 1, false, {{"A"}, {}, {}, 1}},
    {"UpWithoutCurrentOnlyTakesFocus",
     Command::kMoveUp,
     {"A", "B"},
     0,
     false,
     {{"A", "B"}, {}, {}, 1}},
    {"UpEmptyListDoesNothing", Command::kMoveUp, {}, 0, false, {{}, {}, {}, 0}},
    {"UpWhileBusyDoesNothing",
     Command::kMoveUp,
     {"A", "B", "C"},
     3,
     true,
     {{"A", "B", "C"}, {}, {}, 0}},
    {"UpDuplicateKeepsBoth",
     Command::kMoveUp,
     {"A", "B", "A"},
     3,
     false,
     {{"A", "A", "B"}, {2}, {2}, 1}},
    {"DownFirstOfTwo", Command::kMoveDown, {"A", "B"}, 1, false, {{"B", "A"}, {2}, {2}, 1}},
    {"DownSecondOfFour",
     Command::kMoveDown,
     {"A", "B", "C", "D"},
     2,
     false,
     {{"A", "C", "B", "D"}, {3}, {3}, 1}},
    {"DownLastOnlyTakesFocus", Command::kMoveDown, {"A", "B"}, 2, false, {{"A", "B"}, {}, {}, 1}},
    {"DownSingleEntryOnlyTakesFocus", Command::kMoveDown, {"A"}, 1, false, {{"A"}, {}, {}, 1}},
    {"DownWithoutCurrentOnlyTakesFocus",
     Command::kMoveDown,
     {"A", "B"},
     0,
     false,
     {{"A", "B"}, {}, {}, 1}},
    {"DownEmptyListDoesNothing", Command::kMoveDown, {}, 0, false, {{}, {}, {}, 0}},
    {"DownWhileBusyDoesNothing", Command::kMoveDown, {"A", "B"}, 1, true, {{"A", "B"}, {}, {}, 0}},
    {"RemoveCurrent", Command::kRemove, {"A", "B", "C"}, 2, false, {{"A", "C"}, {}, {}, 0}},
    {"RemoveOneOfTwinsLeavesTheOther", Command::kRemove, {"A", "A"}, 1, false, {{"A"}, {}, {}, 0}},
    {"RemoveWithoutCurrentDoesNothing",
     Command::kRemove,
     {"A", "B"},
     0,
     false,
     {{"A", "B"}, {}, {}, 0}},
    {"RemoveWhileBusyDoesNothing", Command::kRemove, {"A", "B"}, 1, true, {{"A", "B"}, {}, {}, 0}},
    {"RemoveFromEmptyListDoesNothing", Command::kRemove, {}, 0, false, {{}, {}, {}, 0}},
    {"ClearEmptiesList", Command::kClear, {"A", "B"}, 1, false, {{}, {}, {}, 0}},
    {"ClearWhileBusyDoesNothing", Command::kClear, {"A", "B"}, 1, true, {{"A", "B"}, {}, {}, 0}},
};

INSTANTIATE_TEST_SUITE_P(Commands, ListCommandTest, ::testing::ValuesIn(kCommandCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace calvenor

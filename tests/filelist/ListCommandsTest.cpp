#include <gtest/gtest.h>

#include <functional>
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

// Every change of the list is told as it is made, and replaying the told changes backwards
// brings the list back as it was, forwards as it became.
struct ChangeCase {
  const char* name;
  std::function<void(FileList&)> operation;
  std::vector<std::string> after;
};

class FileListChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(FileListChangeTest, IsToldAndReplaysBothWays) {
  FileList list;
  Fill(list, {"A", "B", "C"});
  std::vector<ListChange> told;
  list.SetObserver([&](const ListChange& change) { told.push_back(change); });
  GetParam().operation(list);
  ASSERT_EQ(Texts(list), GetParam().after);
  ASSERT_FALSE(told.empty());
  for (auto change = told.rbegin(); change != told.rend(); ++change) list.Replay(*change, false);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"A", "B", "C"}));
  for (const ListChange& change : told) list.Replay(change, true);
  EXPECT_EQ(Texts(list), GetParam().after);
}

const ChangeCase kChangeCases[] = {
    {"Append", [](FileList& l) { l.Add(QStringLiteral("D")); }, {"A", "B", "C", "D"}},
    {"Insert", [](FileList& l) { l.Add(2, QStringLiteral("D")); }, {"A", "D", "B", "C"}},
    {"AppendMany",
     [](FileList& l) {
       l.Append({QStringLiteral("D"), QStringLiteral("E")});
     },
     {"A", "B", "C", "D", "E"}},
    {"Remove", [](FileList& l) { l.Remove(2); }, {"A", "C"}},
    {"Clear", [](FileList& l) { l.Clear(); }, {}},
    {"SetText", [](FileList& l) { l.SetText(3, QStringLiteral("Z")); }, {"A", "B", "Z"}},
    {"SeveralInARow",
     [](FileList& l) {
       l.Add(1, QStringLiteral("D"));
       l.Remove(3);
       l.SetText(1, QStringLiteral("E"));
     },
     {"E", "A", "C"}},
};

INSTANTIATE_TEST_SUITE_P(Operations, FileListChangeTest, ::testing::ValuesIn(kChangeCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace calvenor

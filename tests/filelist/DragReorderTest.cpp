#include <gtest/gtest.h>

#include <ostream>

#include "filelist/DragReorder.h"
#include "filelist/FakeListControl.h"

namespace calvenor {
namespace {

using testing::FakeListControl;
using testing::Fill;
using testing::Texts;

// One step of a scripted drag: a press over an entry (0 beside every entry), a move over an
// entry in a band of the view, a release, or a change of the list made elsewhere.
struct Event {
  enum Kind { kDown, kMove, kUp, kRemoveEntry, kInsertFirst } kind;
  int entry = 0;
  ScrollBand band = ScrollBand::kMiddle;
};

Event Down(int entry) { return {Event::kDown, entry}; }
Event Move(int entry, ScrollBand band = ScrollBand::kMiddle) { return {Event::kMove, entry, band}; }
Event Up() { return {Event::kUp}; }
Event RemoveEntry(int entry) { return {Event::kRemoveEntry, entry}; }
Event InsertFirst() { return {Event::kInsertFirst}; }

struct DragOutcome {
  std::vector<std::string> entries;
  int dragged = 0;
  std::vector<int> selected;
  std::vector<int> made_visible;

  bool operator==(const DragOutcome&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const DragOutcome& o) {
    out << "entries [";
    for (const auto& e : o.entries) out << e << ' ';
    out << "] dragged " << o.dragged << " selected [";
    for (int i : o.selected) out << i << ' ';
    out << "] visible [";
    for (int i : o.made_visible) out << i << ' ';
    return out << ']';
  }
};

struct DragCase {
  const char* name;
  std::vector<std::string> entries;
  std::vector<Event> events;
  DragOutcome expected;
};

class DragReorderTest : public ::testing::TestWithParam<DragCase> {};

TEST_P(DragReorderTest, SwapsTextsWithTheEntryUnderThePointer) {
  const DragCase& c = GetParam();
  FileList list;
  Fill(list, c.entries);
  FakeListControl control;
  DragReorder drag(list);
  for (const Event& event : c.events) {
    switch (event.kind) {
      case Event::kDown:
        drag.MouseDown(event.entry);
        break;
      case Event::kMove:
        drag.MouseMove(event.entry, event.band, control);
        break;
      case Event::kUp:
        drag.MouseUp();
        break;
      case Event::kRemoveEntry:
        list.Remove(event.entry);
        break;
      case Event::kInsertFirst:
        list.Add(1, QStringLiteral("X"));
        break;
    }
  }
  EXPECT_EQ((DragOutcome{Texts(list), drag.DraggedIndex(), control.selected, control.made_visible}),
            c.expected);
}

constexpr ScrollBand kTop = ScrollBand::kTop;
constexpr ScrollBand kBottom = ScrollBand::kBottom;

const DragCase kDragCases[] = {
    {"StepByStepCarriesTextDown",
     {"A", "B", "C", "D"},
     {Down(1), Move(1), Move(2), Move(3)},
     {{"B", "C", "A", "D"}, 3, {2, 3}, {}}},
    {"JumpSwapsOnlyTheTwoEntries",
     {"A", "B", "C", "D"},
     {Down(1), Move(4)},
     {{"D", "B", "C", "A"}, 4, {4}, {}}},
    {"CarriesTextUp",
     {"A", "B", "C"},
     {Down(3), Move(2), Move(1)},
     {{"C", "A", "B"}, 1, {2, 1}, {}}},
    {"OverOwnEntryChangesNothing", {"A", "B"}, {Down(2), Move(2)}, {{"A", "B"}, 2, {}, {}}},
    {"OverEqualTextChangesNothing",
     {"A", "B", "A"},
     {Down(1), Move(3)},
     {{"A", "B", "A"}, 1, {}, {}}},
    {"BesideEveryEntryChangesNothing", {"A", "B"}, {Down(1), Move(0)}, {{"A", "B"}, 1, {}, {}}},
    {"AfterReleaseMovesDoNothing",
     {"A", "B", "C"},
     {Down(1), Move(2), Up(), Move(3)},
     {{"B", "A", "C"}, 2, {2}, {}}},
    {"PressBesideEntriesDragsNothing",
     {"A", "B", "C"},
     {Down(1), Up(), Down(0), Move(3)},
     {{"A", "B", "C"}, 0, {}, {}}},
    {"MoveWithoutPressDoesNothing", {"A", "B"}, {Move(2)}, {{"A", "B"}, 0, {}, {}}},
    {"TopBandShowsEntryAbove",
     {"A", "B", "C", "D", "E"},
     {Down(4), Move(3, kTop)},
     {{"A", "B", "D", "C", "E"}, 3, {3}, {2}}},
    {"TopBandAtFirstEntryScrollsNothing",
     {"A", "B", "C"},
     {Down(2), Move(1, kTop)},
     {{"B", "A", "C"}, 1, {1}, {}}},
    {"BottomBandShowsEntryBelow",
     {"A", "B", "C", "D"},
     {Down(1), Move(2, kBottom)},
     {{"B", "A", "C", "D"}, 2, {2}, {3}}},
    {"BottomBandAtLastEntryScrollsNothing",
     {"A", "B", "C"},
     {Down(2), Move(3, kBottom)},
     {{"A", "C", "B"}, 3, {3}, {}}},
    {"RemovedDraggedEntryCountsAsNone",
     {"A", "B", "C"},
     {Down(2), RemoveEntry(2), Move(1)},
     {{"A", "C"}, 0, {}, {}}},
    {"DraggedEntryFollowedThroughInsertion",
     {"A", "B", "C"},
     {Down(3), InsertFirst(), Move(1)},
     {{"C", "A", "B", "X"}, 1, {1}, {}}},
};

INSTANTIATE_TEST_SUITE_P(Drags, DragReorderTest, ::testing::ValuesIn(kDragCases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace calvenor

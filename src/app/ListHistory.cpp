#include "app/ListHistory.h"

#include <QUndoCommand>

namespace calvenor {

// One step of the history: the changes of one command, in the order they were made.
class ListHistory::Step : public QUndoCommand {
 public:
  Step(FileList& list, const QString& what, std::vector<ListChange> changes, std::uint64_t key)
      : QUndoCommand(what), list_(list), changes_(std::move(changes)), key_(key) {}

  // The list already holds the changes when the step is pushed.
  void redo() override {
    if (made_) {
      made_ = false;
      return;
    }
    for (const ListChange& change : changes_) list_.Replay(change, true);
  }
  void undo() override {
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
      list_.Replay(*change, false);
    }
  }
  int id() const override { return key_ == 0 ? -1 : 1; }
  bool mergeWith(const QUndoCommand* other) override {
    const auto* step = static_cast<const Step*>(other);
    if (step->key_ != key_) return false;
    changes_.insert(changes_.end(), step->changes_.begin(), step->changes_.end());
    return true;
  }

  int FirstPosition() const { return changes_.empty() ? 0 : changes_.front().position; }

 private:
  FileList& list_;
  std::vector<ListChange> changes_;
  std::uint64_t key_;
  bool made_ = true;
};

ListHistory::ListHistory(FileList& list) : list_(list) {
  list_.SetObserver([this](const ListChange& change) { Record(change); });
}

ListHistory::~ListHistory() { list_.SetObserver({}); }

void ListHistory::Record(const ListChange& change) {
  if (editing_) {
    pending_.push_back(change);
  } else {
    // A change made outside any command is a step of its own.
    stack_.push(new Step(list_, QStringLiteral("Change"), {change}, 0));
  }
}

void ListHistory::Edit(const QString& what, const std::function<void()>& edit,
                       std::uint64_t merge_key) {
  // An edit inside another belongs to the outer one.
  if (editing_) {
    edit();
    return;
  }
  editing_ = true;
  pending_.clear();
  try {
    edit();
  } catch (...) {
    editing_ = false;
    if (!pending_.empty()) stack_.push(new Step(list_, what, std::move(pending_), merge_key));
    pending_.clear();
    throw;
  }
  editing_ = false;
  if (!pending_.empty()) stack_.push(new Step(list_, what, std::move(pending_), merge_key));
  pending_.clear();
}

int ListHistory::Undo() {
  if (!stack_.canUndo()) return 0;
  const auto* step = static_cast<const Step*>(stack_.command(stack_.index() - 1));
  // Replaying is not told to the observer, so taking a step back records nothing new.
  stack_.undo();
  return step->FirstPosition();
}

int ListHistory::Redo() {
  if (!stack_.canRedo()) return 0;
  const auto* step = static_cast<const Step*>(stack_.command(stack_.index()));
  stack_.redo();
  return step->FirstPosition();
}

}  // namespace calvenor

#pragma once

#include <string>
#include <vector>

#include "base/TaskHost.h"
#include "filelist/FileList.h"
#include "filelist/ListControl.h"

namespace calvenor::testing {

// A list control that records what the commands asked of it.
class FakeListControl : public ListControl {
 public:
  int CurrentIndex() const override { return current; }
  void Select(int index) override {
    current = index;
    selected.push_back(index);
  }
  void EnsureVisible(int index) override { made_visible.push_back(index); }
  void SetFocus() override { ++focus_calls; }

  int current = 0;
  std::vector<int> selected;
  std::vector<int> made_visible;
  int focus_calls = 0;
};

// Collects error reports; a list command should never report.
class RecordingTaskHost : public TaskHost {
 public:
  void ReportError(const ErrorReport& report) override { reports.push_back(report); }
  bool Checkpoint() override { return true; }
  std::vector<ErrorReport> reports;
};

inline std::vector<std::string> Texts(const FileList& list) {
  std::vector<std::string> texts;
  for (const QString& text : list.Entries()) texts.push_back(text.toStdString());
  return texts;
}

inline void Fill(FileList& list, const std::vector<std::string>& texts) {
  for (const std::string& text : texts) list.Add(QString::fromStdString(text));
}

}  // namespace calvenor::testing

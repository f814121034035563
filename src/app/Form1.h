#pragma once

#include <QCursor>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/AppDialogs.h"
#include "app/BackgroundWork.h"
#include "app/CsvOptionBoxes.h"
#include "app/EntryChecks.h"
#include "app/JoinWorker.h"
#include "app/ListHistory.h"
#include "commands/Settings.h"
#include "filelist/DragReorder.h"
#include "filelist/FileList.h"
#include "join/JoinCommand.h"

namespace Ui {
class Form1;
}

class QButtonGroup;
class QRadioButton;
class QScrollArea;

namespace calvenor {

// What the main window works with. Anything left empty is the real thing: the user's settings
// store, Qt's dialogs, the desktop shell, the folder of the shipped files, the desktop folder, a
// draw from the time of day, the engine's Start Joining and its check of a file (shown in the
// list's tooltips). Tests put scripted fakes in its place.
struct Form1Services {
  Settings* settings = nullptr;
  AppDialogs* dialogs = nullptr;
  Shell* shell = nullptr;
  QString app_folder;
  std::function<QString()> desktop_folder;
  std::function<int()> home_page_draw;
  std::function<JoinResult(JoinHost& host)> join;
  EntryChecks::Check check_file;
};

// The program's one window. It wires the controls to the commands and keeps the user's choices
// in the settings store; the commands themselves live in the file list, file-system and join
// code. Long commands run on worker threads; the window stays responsive and shows the busy
// pointer while they run.
class Form1 : public QWidget {
  Q_OBJECT

 public:
  explicit Form1(Form1Services services = {}, QWidget* parent = nullptr);
  ~Form1() override;

  // The start-up sequence: skin, caption, icon, title, pointers, the home-page visit, the
  // sample record, the list column and the restored choices. A failing step is reported and
  // the next one runs; the window always opens.
  void Form_Load();
  // Adds the paths of the command line to the list, in order, as a drop of them would add them
  // (folders walked on a worker). A relative path is taken from the current folder.
  void AddStartPaths(const QStringList& paths);
  // Shows the window in the middle of its screen, at its design size where that fits and
  // otherwise at the largest size that fits, its content scrollable.
  void ShowCentred();
  // Sizes and places the window for a screen's available area and a window frame of `frame`.
  void FitTo(const QRect& available, const QMargins& frame);
  // The page that holds the controls at their design positions, and the area that scrolls it.
  QWidget& design() const { return *design_; }
  QScrollArea& scroll_area() const { return *scroll_; }

  // True while a long command (a join, a folder walk) runs; the list's editing commands do
  // nothing then.
  bool Busy() const;
  // True while a join or a background file walk has not finished.
  bool WorkPending() const;
  const QString& AppTitle() const { return app_title_; }
  FileList& file_list() { return file_list_; }
  ListHistory& history() { return history_; }

 signals:
  // The window has saved its placement and stopped its work; the program ends.
  void Closed();
  // A join started from the button has ended.
  void JoinFinished(calvenor::JoinResult result);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Error reports of the procedures that run on the user-interface thread.
  class WindowTaskHost : public TaskHost {
   public:
    explicit WindowTaskHost(Form1& form) : form_(form) {}
    void ReportError(const ErrorReport& report) override;
    bool Checkpoint() override { return !form_.closing_; }

   private:
    Form1& form_;
  };

  enum class Pointer { kDefault, kHand };

  void ConnectControls();
  void ApplyFonts();

  void PushButton1_Click();
  void PushButton2_Click();
  void PushButton3_Click();
  void PushButton4_Click();
  void PushButton5_Click();
  void PushButton6_Click();
  void PushButton7_Click();
  void PushButton8_Click();
  void PushButton9_Click();

  void ListView1_ButtonPressed(int entry);
  void ListView1_PointerMoved(const QPoint& point, bool button_down);
  void ListView1_ButtonReleased();
  void ListView1_RemoveRequested();
  void ListView1_PathsDropped(const QStringList& paths);

  // Ctrl+Z, Ctrl+Shift+Z and Ctrl+Q (or the platform's keys for undo, redo and quit).
  void AddWindowKeys();
  void UndoListEdit();
  void RedoListEdit();
  // Selects and shows the entry at `position` (or the last one) after an undo or redo.
  void ShowEntryAfterHistory(int position);
  // Paths a background add found, appended as one step with the rest of that add.
  void AppendFound(const QStringList& paths);
  // A background add has put its last path in the list.
  void AddFinished();
  // The list's file checks wait while a join or a background add runs: the join and the walk have
  // the disks and the processor to themselves, and a long add is checked where it ends.
  void PauseChecksWhileWorking();
  // "Done." with where the output went and what could not be read, and a button that opens the
  // output's folder.
  void ShowDoneMessage(const JoinSummary& summary);

  void SaveJoinDirection();
  void SaveSeparatorMode();
  void Text1_Change();
  void Text2_Change();
  // Writes a setting where a failure has nowhere to be reported.
  void WriteQuietly(const QString& key, const QString& value);
  // Option buttons as the store restores them: True selects the button (and clears the others
  // of its group), False clears only this one, which may leave the group without a selection.
  static void AssignOption(QRadioButton& option, bool value);
  // The two exclusive groups, made explicit: the separator buttons sit inside the direction
  // frame, and Qt's automatic exclusivity would count them in the direction group too.
  void MakeOptionGroups();
  // The engine's view of the options, the separator text and the folder text.
  void UpdateJoinChoices();

  void SavePlacement();
  // Stops every long command at its next checkpoint and waits for it.
  void StopWork();

  void SetPointer(Pointer pointer);
  void RefreshPointer();
  void ShowBusy(bool busy);

  // The frame around the client area: the real one once shown, a guess before.
  QMargins FrameMargins() const;

  std::unique_ptr<Ui::Form1> ui_;
  QWidget* design_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  Form1Services services_;
  std::unique_ptr<Settings> own_settings_;
  std::unique_ptr<AppDialogs> own_dialogs_;
  std::unique_ptr<Shell> own_shell_;
  Settings& settings_;
  AppDialogs& dialogs_;
  Shell& shell_;

  QString app_title_;
  FileList file_list_;
  DragReorder drag_{file_list_};
  ListHistory history_{file_list_};
  EntryChecks checks_;
  std::uint64_t drags_ = 0;          // presses on the list so far: one drag step each
  std::uint64_t finished_adds_ = 0;  // background adds that have ended
  qsizetype added_in_walk_ = 0;      // entries the running background add has added
  WindowTaskHost task_host_{*this};
  std::atomic<bool> closing_{false};
  bool joining_ = false;  // from a started join until its end is told (user-interface thread)
  bool closed_ = false;

  Pointer pointer_ = Pointer::kDefault;
  std::optional<QCursor> hand_cursor_;
  // Set by a folder walk's worker, read by the list commands on the user-interface thread.
  std::atomic<bool> walk_busy_{false};

  CsvOptionBoxes csv_boxes_;
  JoinCommand join_command_;
  JoinWorker join_;
  BackgroundWork background_;
};

// The help text of the Help button.
inline constexpr char kHelpMessage[] =
    "Horizontal joins take much longer than vertical joins. Please be patient.";

// The button of the "Done." message that opens the output's folder.
inline constexpr char kShowInFolder[] = "Show in Folder";
// How many unread inputs the "Done." message names before it only counts the rest.
inline constexpr int kDoneNamesShown = 3;
// The lines below "Done.": the output's path, and the inputs that could not be read.
QString DoneDetails(const JoinSummary& summary);

// Twips per pixel of the stored window placement.
inline constexpr int kTwipsPerPixel = 15;

}  // namespace calvenor

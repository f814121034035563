#include "app/Form1.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/AccessibleNames.h"
#include "app/AppFolder.h"
#include "app/AppIcon.h"
#include "app/AppTitle.h"
#include "app/Cursors.h"
#include "app/DesktopFolder.h"
#include "app/DesktopShell.h"
#include "app/HomePageVisit.h"
#include "app/QtDialogs.h"
#include "app/ScreenFit.h"
#include "app/SettingsStore.h"
#include "app/Skin.h"
#include "app/ToolTips.h"
#include "app/WindowArguments.h"
#include "app/WindowShortcuts.h"
#include "base/Procedure.h"
#include "base/Publisher.h"
#include "commands/AddAllCommand.h"
#include "commands/AddFiles.h"
#include "commands/OutputFolderCommand.h"
#include "commands/SampleFiles.h"
#include "filelist/ListCommands.h"
#include "fs/DroppedPaths.h"
#include "fs/FileHelpers.h"
#include "fs/Paths.h"
#include "ui_Form1.h"

namespace calvenor {

namespace {

// Arial bold, or a font of the same measures where Arial is missing.
QFont DesignFont(double points) {
  QFont font;
  font.setFamilies(
      {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  font.setPointSizeF(points);
  font.setBold(true);
  return font;
}

constexpr double kWindowFontPoints = 9;
constexpr double kButtonFontPoints = 11.25;
constexpr int kListColumnTwips = 6500;
// Before the window is on the screen its frame is guessed: borders of this width.
constexpr int kBorderGuess = 6;
// How long after showing the window its real frame is looked at.
constexpr int kRefitDelayMs = 300;
// The option column: its distance from the controls beside it and its least width.
constexpr int kColumnGap = 8;
constexpr int kColumnMinWidth = 150;
// Merge keys of the history: the steps of one drag, and the batches of one background add.
constexpr std::uint64_t kDragSteps = std::uint64_t{1} << 62;
constexpr std::uint64_t kAddSteps = std::uint64_t{1} << 61;

}  // namespace

void Form1::WindowTaskHost::ReportError(const ErrorReport& report) {
  form_.dialogs_.ErrorBox(ErrorReportText(report));
}

Form1::Form1(Form1Services services, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::Form1>()),
      services_(std::move(services)),
      own_settings_(services_.settings ? nullptr : std::make_unique<SettingsStore>()),
      own_dialogs_(services_.dialogs
                       ? nullptr
                       : std::make_unique<QtDialogs>(this, [this] { return app_title_; })),
      own_shell_(services_.shell ? nullptr : std::make_unique<DesktopShell>()),
      settings_(services_.settings ? *services_.settings : *own_settings_),
      dialogs_(services_.dialogs ? *services_.dialogs : *own_dialogs_),
      shell_(services_.shell ? *services_.shell : *own_shell_),
      join_(
          this, file_list_,
          WindowJoinHost::Window{
              [this](bool busy) { ShowBusy(busy); },
              [this](double value, const QString& text) {
                ui_->ProgressBar1->SetValue(value);
                ui_->ProgressBar1->SetCaption(text);
              },
              [this](const QString& text) { dialogs_.Message(text); },
              [this](const ErrorReport& report) { task_host_.ReportError(report); },
              [this](const JoinSummary& summary) { ShowDoneMessage(summary); }},
          [this](JoinHost& host) { return services_.join(host); },
          [this](const JoinResult& result) { emit JoinFinished(result); }),
      background_(this,
                  BackgroundWork::Window{
                      [this](const QStringList& paths) { AppendFound(paths); },
                      [this](const ErrorReport& report) { task_host_.ReportError(report); }}) {
  if (services_.app_folder.isEmpty()) {
    services_.app_folder = AppFolder();
  }
  if (!services_.desktop_folder) services_.desktop_folder = DesktopFolder;
  if (!services_.home_page_draw) services_.home_page_draw = DrawOneToHundred;
  if (!services_.join) {
    services_.join = [this](JoinHost& host) { return join_command_.StartJoining(host, host); };
  }

  // The controls keep their design positions on a page of the design size; the window shows the
  // page whole where the screen has room for it and scrolls it where it has not.
  design_ = new QWidget;
  design_->setObjectName(QStringLiteral("Form1Design"));
  ui_->setupUi(design_);
  setObjectName(QStringLiteral("Form1"));
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("Form1Scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setWidget(design_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(design_->size());
  ApplyFonts();
  ApplyDesignColours(*this);
  ui_->ProgressBar1->SetCaption(QString::fromLatin1(kIdleProgressText));
  ui_->ListView1->setModel(&file_list_);
  MakeOptionGroups();
  // The CSV options stand in a column of their own beside the design's controls, right of the
  // direction frame and as tall as the design, so that every box and field has its full height;
  // the page grows by that column.
  const QRect direction_frame = ui_->Frame1->geometry();
  QWidget* column = csv_boxes_.Create(*design_, direction_frame.right() + 1 + kColumnGap,
                                      ui_->PushButton3->geometry().top(), kColumnMinWidth,
                                      ui_->PushButton8, settings_, [this] { UpdateJoinChoices(); });
  design_->setFixedSize(column->geometry().right() + 1 + kColumnGap, design_->height());
  setFixedSize(design_->size());
  ConnectControls();
  AddShortcuts(*this);
  AddWindowKeys();
  NameControls(*this);
  WrapToolTipsOf(*this);
  UpdateJoinChoices();
}

Form1::~Form1() { StopWork(); }

void Form1::ApplyFonts() {
  setFont(DesignFont(kWindowFontPoints));
  design_->setFont(DesignFont(kWindowFontPoints));
  for (WrappingPushButton* button : findChildren<WrappingPushButton*>()) {
    button->setFont(DesignFont(kButtonFontPoints));
  }
}

void Form1::ConnectControls() {
  connect(ui_->PushButton1, &QPushButton::clicked, this, &Form1::PushButton1_Click);
  connect(ui_->PushButton2, &QPushButton::clicked, this, &Form1::PushButton2_Click);
  connect(ui_->PushButton3, &QPushButton::clicked, this, &Form1::PushButton3_Click);
  connect(ui_->PushButton4, &QPushButton::clicked, this, &Form1::PushButton4_Click);
  connect(ui_->PushButton5, &QPushButton::clicked, this, &Form1::PushButton5_Click);
  connect(ui_->PushButton6, &QPushButton::clicked, this, &Form1::PushButton6_Click);
  connect(ui_->PushButton7, &QPushButton::clicked, this, &Form1::PushButton7_Click);
  connect(ui_->PushButton8, &QPushButton::clicked, this, &Form1::PushButton8_Click);
  connect(ui_->PushButton9, &QPushButton::clicked, this, &Form1::PushButton9_Click);

  FileListView* list = ui_->ListView1;
  connect(list, &FileListView::ButtonPressed, this, &Form1::ListView1_ButtonPressed);
  connect(list, &FileListView::PointerMoved, this, &Form1::ListView1_PointerMoved);
  connect(list, &FileListView::ButtonReleased, this, &Form1::ListView1_ButtonReleased);
  connect(list, &FileListView::RemoveRequested, this, &Form1::ListView1_RemoveRequested);
  connect(list, &FileListView::PathsDropped, this, &Form1::ListView1_PathsDropped);

  // Selecting a button, by the user or by the start-up, saves its group; clearing one does not.
  for (QRadioButton* option : {ui_->Option1, ui_->Option2}) {
    connect(option, &QRadioButton::toggled, this, [this](bool checked) {
      UpdateJoinChoices();
      if (checked) SaveJoinDirection();
    });
  }
  for (QRadioButton* option : {ui_->Option3, ui_->Option4, ui_->Option5}) {
    connect(option, &QRadioButton::toggled, this, [this](bool checked) {
      UpdateJoinChoices();
      if (checked) SaveSeparatorMode();
    });
  }
  connect(ui_->Text1, &QLineEdit::textChanged, this, &Form1::Text1_Change);
  // Typing a separator chooses it, as a click on its option would (and is stored the same way).
  connect(ui_->Text1, &QLineEdit::textEdited, this, [this] {
    if (!ui_->Option5->isChecked()) ui_->Option5->setChecked(true);
  });
  connect(ui_->Text2, &QLineEdit::textChanged, this, &Form1::Text2_Change);

  // The pointer rules follow the mouse over the window's background, the frames and the push
  // buttons.
  QList<QWidget*> watched{this, design_, ui_->Frame1, ui_->Frame2, ui_->Frame6};
  for (WrappingPushButton* button : findChildren<WrappingPushButton*>()) watched.append(button);
  for (QWidget* widget : watched) {
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
  }
}

void Form1::Form_Load() {
  Procedure procedure(QString::fromLatin1(location::kFormLoad), task_host_);
  const QString& app_folder = services_.app_folder;
  procedure.Step(100, [&] { ApplySkin(*this, app_folder + QString::fromLatin1(kSkinFile)); });
  procedure.Step(104, [&] { setWindowTitle(QString::fromLatin1(kProductName)); });
  procedure.Step(104, [&] { setWindowIcon(AppIcon()); });
  procedure.Step(104, [&] { app_title_ = MakeAppTitle(QString::fromLatin1(kProductName)); });
  const QString hand_path = app_folder + QStringLiteral("/HAND-M.CUR");
  bool hand_exists = false;
  procedure.Step(106, [&] { hand_exists = PathExists(hand_path); });
  procedure.Step(108, [&] {
    if (hand_exists) hand_cursor_ = LoadCursorFile(hand_path);
  });
  procedure.Step(110, [&] { HomePageVisit(shell_, services_.home_page_draw()); });
  const auto record_samples_if_needed = [&] { RecordSampleFilesIfNeeded(app_folder, settings_); };
  procedure.Step(110, record_samples_if_needed);
  procedure.Step(126, record_samples_if_needed);
  procedure.Step(128, [&] { ui_->ListView1->header()->setVisible(true); });
  procedure.Step(
      130, [&] { ui_->ListView1->header()->resizeSection(0, kListColumnTwips / kTwipsPerPixel); });
  procedure.Step(132, [&] {
    AssignOption(*ui_->Option1, ReadBooleanSetting(settings_, QStringLiteral("Option1"), true));
  });
  procedure.Step(134, [&] {
    AssignOption(*ui_->Option2, ReadBooleanSetting(settings_, QStringLiteral("Option2"), false));
  });
  procedure.Step(136, [&] {
    AssignOption(*ui_->Option3, ReadBooleanSetting(settings_, QStringLiteral("Option3"), true));
  });
  procedure.Step(138, [&] {
    AssignOption(*ui_->Option4, ReadBooleanSetting(settings_, QStringLiteral("Option4"), false));
  });
  procedure.Step(140, [&] {
    AssignOption(*ui_->Option5, ReadBooleanSetting(settings_, QStringLiteral("Option5"), false));
  });
  procedure.Step(142, [&] { ui_->Text1->setText(settings_.Read(QStringLiteral("Text1"), {})); });
  procedure.Step(142, [&] {
    // The desktop is asked first, also when a folder is stored.
    const QString desktop = services_.desktop_folder();
    ui_->Text2->setText(settings_.Read(QStringLiteral("Text2"), desktop));
  });
  csv_boxes_.Restore(procedure, 144);
  UpdateJoinChoices();
}

void Form1::AddStartPaths(const QStringList& paths) {
  if (paths.isEmpty()) return;
  QStringList absolute;
  for (const QString& path : paths) absolute.append(QFileInfo(path).absoluteFilePath());
  ListView1_PathsDropped(absolute);
}

void Form1::ShowCentred() {
  if (const QScreen* screen = QWidget::screen()) FitTo(screen->availableGeometry(), FrameMargins());
  show();
  // The window manager's frame is known only once the window is on the screen; a frame larger
  // than the guess would push the window over the edge, so it is placed again with the real one.
  QTimer::singleShot(kRefitDelayMs, this, [this] {
    const QScreen* screen = QWidget::screen();
    if (screen == nullptr || !isVisible() || (windowState() & Qt::WindowMinimized)) return;
    if (!screen->availableGeometry().contains(frameGeometry())) {
      FitTo(screen->availableGeometry(), FrameMargins());
    }
  });
}

void Form1::FitTo(const QRect& available, const QMargins& frame) {
  const int scroll_bar = scroll_->verticalScrollBar()->sizeHint().width();
  const WindowFit fit = FitToScreen(design_->size(), available, frame, scroll_bar);
  setFixedSize(fit.client.size());
  move(fit.client.topLeft() - QPoint(frame.left(), frame.top()));
}

QMargins Form1::FrameMargins() const {
  if (isVisible()) {
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
  }
  // Platforms without a window manager draw no frame; elsewhere a title bar and thin borders.
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return {};
  const int title = 2 * fontMetrics().height();
  return {kBorderGuess, title, kBorderGuess, kBorderGuess};
}

bool Form1::Busy() const { return join_.host().busy() || walk_busy_; }

bool Form1::WorkPending() const { return join_.Running() || background_.Active(); }

void Form1::MakeOptionGroups() {
  auto* direction = new QButtonGroup(this);
  direction->addButton(ui_->Option1);
  direction->addButton(ui_->Option2);
  auto* separator = new QButtonGroup(this);
  separator->addButton(ui_->Option3);
  separator->addButton(ui_->Option4);
  separator->addButton(ui_->Option5);
}

void Form1::AssignOption(QRadioButton& option, bool value) {
  if (value) {
    option.setChecked(true);
  } else if (option.isChecked()) {
    // An exclusive group keeps its checked button; for a moment it is not exclusive.
    QButtonGroup* group = option.group();
    group->setExclusive(false);
    option.setChecked(false);
    group->setExclusive(true);
  }
}

void Form1::UpdateJoinChoices() {
  join_.host().SetDirection(ui_->Option1->isChecked()   ? JoinDirection::kVertical
                            : ui_->Option2->isChecked() ? JoinDirection::kHorizontal
                                                        : JoinDirection::kNone);
  SeparatorChoice separator;
  separator.mode = ui_->Option3->isChecked()   ? SeparatorMode::kCommaSpace
                   : ui_->Option4->isChecked() ? SeparatorMode::kComma
                   : ui_->Option5->isChecked() ? SeparatorMode::kOther
                                               : SeparatorMode::kNone;
  separator.other_text = ui_->Text1->text();
  join_.host().SetSeparator(separator);
  join_.host().SetOutputFolderText(ui_->Text2->text());
  join_.host().SetCsv(csv_boxes_.Options());
}

void Form1::WriteQuietly(const QString& key, const QString& value) {
  try {
    settings_.Write(key, value);
  } catch (const std::exception& failure) {
    qWarning("%s", failure.what());
  }
}

void Form1::SaveJoinDirection() {
  WriteQuietly(QStringLiteral("Option1"), BooleanText(ui_->Option1->isChecked()));
  WriteQuietly(QStringLiteral("Option2"), BooleanText(ui_->Option2->isChecked()));
}

void Form1::SaveSeparatorMode() {
  WriteQuietly(QStringLiteral("Option3"), BooleanText(ui_->Option3->isChecked()));
  WriteQuietly(QStringLiteral("Option4"), BooleanText(ui_->Option4->isChecked()));
  WriteQuietly(QStringLiteral("Option5"), BooleanText(ui_->Option5->isChecked()));
}

void Form1::Text1_Change() {
  UpdateJoinChoices();
  WriteQuietly(QStringLiteral("Text1"), ui_->Text1->text());
}

void Form1::Text2_Change() {
  UpdateJoinChoices();
  try {
    RememberOutputFolderText(settings_, ui_->Text2->text());
  } catch (const std::exception& failure) {
    qWarning("%s", failure.what());
  }
}

QString DoneDetails(const JoinSummary& summary) {
  QStringList parts;
  if (!summary.output_path.isEmpty())
    parts.append(QStringLiteral("Saved to ") + summary.output_path);
  const QStringList& unread = summary.unread_inputs;
  if (!unread.isEmpty()) {
    QStringList names;
    for (qsizetype i = 0; i < unread.size() && i < kDoneNamesShown; ++i) {
      names.append(FileNameOfPath(unread.at(i)));
    }
    QString list = names.join(QStringLiteral(", "));
    if (unread.size() > kDoneNamesShown) {
      list += QStringLiteral(" and %1 more").arg(unread.size() - kDoneNamesShown);
    }
    parts.append((unread.size() == 1 ? QStringLiteral("Not read, or not to its end (see the error "
                                                      "message): ")
                                     : QStringLiteral("Not read, or not to their end (see the "
                                                      "error messages): ")) +
                 list);
  }
  return parts.join(QStringLiteral("\n\n"));
}

void Form1::ShowDoneMessage(const JoinSummary& summary) {
  const bool show_folder = dialogs_.MessageWithDetails(
      QString::fromLatin1(kDoneMessage), DoneDetails(summary),
      summary.output_path.isEmpty() ? QString() : QString::fromLatin1(kShowInFolder));
  if (show_folder) {
    shell_.OpenUrl(QUrl::fromLocalFile(QFileInfo(summary.output_path).absolutePath()));
  }
}

void Form1::PushButton1_Click() {
  history_.Edit(QStringLiteral("Add CSV File(s)"),
                [&] { AddCsvFiles(dialogs_, file_list_, task_host_); });
}

void Form1::PushButton2_Click() {
  // A press while a join runs does nothing. It is decided here, at the press: a worker that
  // started late could otherwise find the first join ended and run a second one.
  if (!closing_) join_.Start();
}

void Form1::PushButton3_Click() {
  Procedure procedure(QString::fromLatin1(location::kHelp), task_host_);
  procedure.Step(100, [&] {
    dialogs_.Message(QString::fromLatin1(kHelpMessage) + QStringLiteral("\r\n\r\n") +
                     ShortcutList() + QStringLiteral("\r\n\r\n") + VersionLine());
  });
}

void Form1::PushButton4_Click() {
  const std::optional<FolderAdd> request = AskFolderToAdd(dialogs_, settings_, task_host_);
  if (!request) return;
  // Busy from now on, also while the walk waits behind an earlier one.
  walk_busy_ = true;
  RefreshPointer();
  background_.Run(
      [this, request = *request](TaskHost& host, const BackgroundWork::Add& add) {
        RunFolderAdd(
            request, host,
            [this](bool busy) {
              walk_busy_ = busy;
              QMetaObject::invokeMethod(
                  this, [this, busy] { ShowBusy(busy); }, Qt::QueuedConnection);
            },
            add);
      },
      [this] { AddFinished(); });
}

void Form1::PushButton7_Click() {
  history_.Edit(QStringLiteral("Load Sample/Example Files"), [&] {
    LoadSampleFilesCommand(services_.app_folder, file_list_, settings_, dialogs_, shell_,
                           task_host_);
  });
}

void Form1::PushButton9_Click() {
  if (const std::optional<QString> text =
          ChooseOutputFolder(dialogs_, settings_, task_host_, ui_->Text2->text())) {
    ui_->Text2->setText(*text);
  }
}

void Form1::PushButton5_Click() {
  history_.Edit(QStringLiteral("Move Up"),
                [&] { MoveUp(file_list_, *ui_->ListView1, Busy(), task_host_); });
}

void Form1::PushButton6_Click() {
  history_.Edit(QStringLiteral("Clear List"), [&] { ClearList(file_list_, Busy(), task_host_); });
}

void Form1::PushButton8_Click() {
  history_.Edit(QStringLiteral("Move Down"),
                [&] { MoveDown(file_list_, *ui_->ListView1, Busy(), task_host_); });
}

void Form1::ListView1_RemoveRequested() {
  history_.Edit(QStringLiteral("Remove"),
                [&] { RemoveCurrentEntry(file_list_, *ui_->ListView1, Busy()); });
}

void Form1::UndoListEdit() {
  // Like the other list edits, nothing while a long command runs or a folder is still added.
  if (Busy() || WorkPending()) return;
  ShowEntryAfterHistory(history_.Undo());
}

void Form1::RedoListEdit() {
  if (Busy() || WorkPending()) return;
  ShowEntryAfterHistory(history_.Redo());
}

void Form1::ShowEntryAfterHistory(int position) {
  if (position < 1 || file_list_.Count() == 0) return;
  FileListView& list = *ui_->ListView1;
  const int entry = std::min(position, file_list_.Count());
  list.Select(entry);
  list.EnsureVisible(entry);
}

void Form1::AppendFound(const QStringList& paths) {
  history_.Edit(
      QStringLiteral("Add"), [&] { file_list_.Append(paths); }, kAddSteps + finished_adds_);
  added_in_walk_ += paths.size();
  // An Add All says how far it has come; its walk gives no other sign than the busy pointer.
  if (walk_busy_) {
    ui_->ProgressBar1->SetCaption(
        QStringLiteral("Adding files: %1 added").arg(QLocale().toString(added_in_walk_)));
  }
}

void Form1::AddFinished() {
  ++finished_adds_;
  added_in_walk_ = 0;
}

void Form1::AddWindowKeys() {
  const auto add_key = [this](QKeySequence::StandardKey standard, const QKeySequence& fallback,
                              auto action) {
    QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
    if (!keys.contains(fallback)) keys.append(fallback);
    auto* shortcut = new QShortcut(this);
    shortcut->setKeys(keys);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, action);
  };
  // The platform's own keys, and the ones the Help message names where a platform lacks them.
  add_key(QKeySequence::Undo, QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { UndoListEdit(); });
  add_key(QKeySequence::Redo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
          [this] { RedoListEdit(); });
  add_key(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });
}

void Form1::ListView1_ButtonPressed(int entry) {
  ++drags_;
  drag_.MouseDown(entry);
  if (entry == 0) return;
  // The drag pointer is read anew at every click; without it the list keeps the arrow.
  QWidget* viewport = ui_->ListView1->viewport();
  try {
    if (!Busy()) {
      viewport->setCursor(LoadCursorFile(services_.app_folder + QStringLiteral("/drag.ico")));
    }
  } catch (const std::exception&) {
    viewport->setCursor(Qt::ArrowCursor);
  }
}

void Form1::ListView1_PointerMoved(const QPoint& point, bool button_down) {
  SetPointer(Pointer::kDefault);
  // Like the other editing commands, a drag must not reorder the list under a running join.
  if (!button_down || Busy()) return;
  FileListView& list = *ui_->ListView1;
  // The swaps of one drag are one step of the history.
  history_.Edit(
      QStringLiteral("Drag"),
      [&] { drag_.MouseMove(list.EntryAt(point), list.BandAt(point), list); }, kDragSteps + drags_);
}

void Form1::ListView1_ButtonReleased() {
  drag_.MouseUp();
  ui_->ListView1->viewport()->unsetCursor();
}

void Form1::ListView1_PathsDropped(const QStringList& paths) {
  // Folders are walked on the worker; the drop itself sets no busy state.
  background_.Run([paths](TaskHost& host,
                          const BackgroundWork::Add& add) { AddDroppedPaths(paths, host, add); },
                  [this] { AddFinished(); });
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove) {
    if (qobject_cast<WrappingPushButton*>(watched) != nullptr) {
      SetPointer(Pointer::kHand);
    } else if (auto* widget = qobject_cast<QWidget*>(watched)) {
      // Only the surface of the window or frame itself: a move that reached it from a child
      // without a rule of its own leaves the pointer alone.
      const auto* move = static_cast<QMouseEvent*>(event);
      const QWidget* child = widget->childAt(move->position().toPoint());
      // The page of the controls and the area that scrolls it are the window's background.
      if (child == nullptr || child == design_ || child == scroll_->viewport()) {
        SetPointer(Pointer::kDefault);
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void Form1::SetPointer(Pointer pointer) {
  if (Busy() || pointer_ == pointer) return;
  pointer_ = pointer;
  RefreshPointer();
}

void Form1::RefreshPointer() {
  if (Busy()) {
    setCursor(Qt::WaitCursor);
  } else if (pointer_ == Pointer::kHand && hand_cursor_) {
    setCursor(*hand_cursor_);
  } else {
    setCursor(Qt::ArrowCursor);
  }
}

void Form1::ShowBusy(bool busy) {
  pointer_ = Pointer::kDefault;
  RefreshPointer();
  // The count of an Add All gives way to the idle caption once the walk is over.
  if (!busy && !join_.Running() &&
      ui_->ProgressBar1->text().startsWith(QStringLiteral("Adding files: "))) {
    ui_->ProgressBar1->SetCaption(QString::fromLatin1(kIdleProgressText));
  }
}

void Form1::closeEvent(QCloseEvent* event) {
  if (!closed_) {
    closed_ = true;
    SavePlacement();
    StopWork();
  }
  event->accept();
  emit Closed();
}

void Form1::SavePlacement() {
  const QRect frame = frameGeometry();
  const std::pair<const char*, int> placement[] = {{"Left", frame.x()},
                                                   {"Top", frame.y()},
                                                   {"Width", frame.width()},
                                                   {"Height", frame.height()}};
  for (const auto& [key, pixels] : placement) {
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) continue;
    WriteQuietly(QString::fromLatin1(key), QString::number(pixels * kTwipsPerPixel));
  }
}

void Form1::StopWork() {
  closing_ = true;
  join_.Stop();
  background_.Stop();
}

}  // namespace calvenor

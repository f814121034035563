#include "app/QtDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

#include "base/ErrorReport.h"

namespace {

// How wide the details of a message may make it before they wrap.
constexpr int kDetailsMaxWidth = 520;

}  // namespace

namespace calvenor {

QtDialogs::QtDialogs(QWidget* owner, std::function<QString()> title)
    : owner_(owner), title_(std::move(title)) {}

void QtDialogs::Message(const QString& text) {
  MakeMessageBox(QMessageBox::NoIcon, title_(), text, QMessageBox::Ok, owner_)->exec();
}

bool QtDialogs::Question(const QString& text) {
  return MakeMessageBox(QMessageBox::NoIcon, title_(), text, QMessageBox::Yes | QMessageBox::No,
                        owner_)
             ->exec() == QMessageBox::Yes;
}

QString QtDialogs::InputBox(const QString& prompt, const QString& initial_text) {
  bool ok = false;
  const QString answer = QInputDialog::getText(owner_, title_(), PlainLineBreaks(prompt),
                                               QLineEdit::Normal, initial_text, &ok);
  return ok ? answer : QString();
}

OpenFilesAnswer QtDialogs::OpenFiles(const OpenFilesRequest& request) {
  QStringList filters;
  for (const QString& filter : request.filters) filters.append(QtNameFilter(filter));
  const QStringList chosen =
      QFileDialog::getOpenFileNames(owner_, request.title, QString(), filters.join(";;"));
  return OpenFilesAnswerFor(chosen);
}

QString QtDialogs::BrowseForFolder(const QString& prompt, const QString& preset) {
  const QString start = !preset.isEmpty() && QFileInfo(preset).isDir() ? preset : QString();
  return QFileDialog::getExistingDirectory(owner_, prompt, start);
}

bool QtDialogs::MessageWithDetails(const QString& text, const QString& details,
                                   const QString& folder_button) {
  auto box = MakeMessageBox(QMessageBox::NoIcon, title_(), text, QMessageBox::Ok, owner_);
  box->setInformativeText(PlainLineBreaks(details));
  // A usual path is shown on one line (a label would break it at its slashes); a longer text
  // wraps.
  int widest = 0;
  for (const QString& line : PlainLineBreaks(details).split(QLatin1Char('\n'))) {
    widest = std::max(widest, box->fontMetrics().horizontalAdvance(line));
  }
  auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
  if (label != nullptr && widest <= kDetailsMaxWidth) label->setWordWrap(false);
  // Paths are long and have no spaces to break at; they are shown whole and can be copied.
  box->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QPushButton* folder = nullptr;
  if (!folder_button.isEmpty()) folder = box->addButton(folder_button, QMessageBox::ActionRole);
  box->setDefaultButton(QMessageBox::Ok);
  box->exec();
  return folder != nullptr && box->clickedButton() == folder;
}

void QtDialogs::ErrorBox(const QString& text) {
  MakeMessageBox(QMessageBox::Warning, QString::fromLatin1(kErrorReportTitle), text,
                 QMessageBox::Ok, owner_)
      ->exec();
}

int MessageBoxMinimumWidth(const QString& title) {
  // Window managers draw titles in a bold font of about the application's size.
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(title) + kTitleBarRoom;
}

std::unique_ptr<QMessageBox> MakeMessageBox(QMessageBox::Icon icon, const QString& title,
                                            const QString& text,
                                            QMessageBox::StandardButtons buttons, QWidget* owner) {
  // A window that is not on the screen yet (a report during start-up) would place the box over
  // its own unplaced frame in a corner; without it the box opens in the middle of the screen.
  QWidget* parent = owner != nullptr && owner->window()->isVisible() ? owner : nullptr;
  auto box = std::make_unique<QMessageBox>(icon, title, PlainLineBreaks(text), buttons, parent);
  if (parent == nullptr && owner != nullptr) box->setWindowIcon(owner->window()->windowIcon());
  // A message box sizes itself to its text alone; a short text ("Done.") would leave no room
  // for the title bar to show the title. An invisible row as wide as the title widens it.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
    grid->addItem(new QSpacerItem(MessageBoxMinimumWidth(title), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  return box;
}

OpenFilesAnswer OpenFilesAnswerFor(const QStringList& chosen_paths) {
  OpenFilesAnswer answer;
  if (chosen_paths.isEmpty()) return answer;
  if (chosen_paths.size() == 1) {
    answer.file_name = chosen_paths.first();
  } else {
    // Names typed with a folder may pick files of other folders than the one shown: the
    // answer's folder is the deepest one that holds every chosen file, and each name keeps the
    // rest of its path, so that every file keeps its own folder.
    QStringList paths;
    for (const QString& path : chosen_paths) paths.append(QFileInfo(path).absoluteFilePath());
    QString folder = QFileInfo(paths.first()).path();
    const auto holds = [&folder](const QString& path) {
      return folder == QLatin1String("/") || path.startsWith(folder + QLatin1Char('/'));
    };
    for (const QString& path : std::as_const(paths)) {
      while (!holds(path)) folder = QFileInfo(folder).path();
    }
    const qsizetype name_start = folder == QLatin1String("/") ? 1 : folder.size() + 1;
    QStringList pieces{folder};
    for (const QString& path : std::as_const(paths)) pieces.append(path.mid(name_start));
    answer.file_name = pieces.join(QChar(u'\0'));
  }
  if (answer.file_name.size() > kOpenFilesCapacity) {
    answer.file_name.clear();
    answer.overflow = true;
  }
  return answer;
}

QString QtNameFilter(const QString& filter) {
  QString qt_filter = filter;
  const qsizetype open = qt_filter.lastIndexOf(QLatin1Char('('));
  if (open < 0) return qt_filter;
  QStringList patterns = qt_filter.mid(open + 1)
                             .chopped(qt_filter.endsWith(QLatin1Char(')')) ? 1 : 0)
                             .split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (QString& pattern : patterns) {
    if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
  }
  return qt_filter.left(open + 1) + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

}  // namespace calvenor

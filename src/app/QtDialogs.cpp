#include "app/QtDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

#include "base/ErrorReport.h"

namespace calvenor {

QtDialogs::QtDialogs(QWidget* owner, std::function<QString()> title)
    : owner_(owner), title_(std::move(title)) {}

void QtDialogs::Message(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, title_(), PlainLineBreaks(text), QMessageBox::Ok, owner_);
  box.exec();
}

bool QtDialogs::Question(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, title_(), PlainLineBreaks(text),
                  QMessageBox::Yes | QMessageBox::No, owner_);
  return box.exec() == QMessageBox::Yes;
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

void QtDialogs::ErrorBox(const QString& text) {
  QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kErrorReportTitle),
                  PlainLineBreaks(text), QMessageBox::Ok, owner_);
  box.exec();
}

OpenFilesAnswer OpenFilesAnswerFor(const QStringList& chosen_paths) {
  OpenFilesAnswer answer;
  if (chosen_paths.isEmpty()) return answer;
  if (chosen_paths.size() == 1) {
    answer.file_name = chosen_paths.first();
  } else {
    // The dialog shows one folder at a time, so every chosen file lies in the first one's.
    QStringList pieces{QFileInfo(chosen_paths.first()).absolutePath()};
    for (const QString& path : chosen_paths) pieces.append(QFileInfo(path).fileName());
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

/*
 * Keeps a scrambled record of which files sat in the Samples folder, and later loads those that
 * still exist into the file list. Recording lists the folder, joins the full paths with "|",
 * scrambles them with a fixed key and writes the result under "Snapshot". Loading reads that
 * setting, unscrambles it and splits it on "|". The scramble is a byte-wise addition with
 * wraparound, and UnscrambleBytes is its exact inverse for bytes 1 to 255.
 */
#include "commands/SampleFiles.h"

#include <QUrl>
#include <algorithm>

#include "base/Procedure.h"
#include "fs/FileHelpers.h"
#include "fs/Paths.h"

namespace calvenor {
namespace {

// Scrambling counts the limit in bytes and unscrambling counts it in characters; with one
// character per byte the two counts agree.
void CheckScrambleLength(qsizetype length) {
  if (length > kMaxScrambleLength) {
    throw StepFailure(QStringLiteral("Overflow: a text of %1 characters cannot be scrambled; the "
                                     "limit is %2")
                          .arg(length)
                          .arg(kMaxScrambleLength));
  }
}

// An empty key would make the modulo in the loops divide by zero, so builds without assertions
// fall back to a one-byte key.
QByteArray KeyBytes(const QString& key) {
  QByteArray bytes = key.toUtf8();
  Q_ASSERT(!bytes.isEmpty());
  if (bytes.isEmpty()) bytes = QByteArrayLiteral("\x01");
  return bytes;
}

QString SamplesFolder(const QString& app_folder) {
  return app_folder + QLatin1Char(kSeparator) + QStringLiteral("Samples") + QLatin1Char(kSeparator);
}

constexpr QLatin1String kSnapshotKey("Snapshot");

QStringList RecordedPaths(const QString& stored) {
  return UnscrambleText(stored, QString::fromLatin1(kSampleRecordKey)).split(QLatin1Char('|'));
}

}  // namespace

QString ScrambleBytes(const QByteArray& bytes, const QString& key) {
  CheckScrambleLength(bytes.size());
  const QByteArray key_bytes = KeyBytes(key);
  QString result(bytes.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const int c = static_cast<unsigned char>(bytes[i]);
    const int k = static_cast<unsigned char>(key_bytes[i % key_bytes.size()]);
    int v = c + k;
    // Example: c = 200 and k = 100 give 300, which is stored as 45; unscrambling gives 45 - 100 =
    // -55, plus 255, which is 200 again. Subtracting 255 rather than 256 keeps every result in 1
    // to 255.
    if (v > 255) v -= 255;
    result[i] = QChar(static_cast<char16_t>(v));
  }
  return result;
}

QByteArray UnscrambleBytes(const QString& text, const QString& key) {
  CheckScrambleLength(text.size());
  const QByteArray key_bytes = KeyBytes(key);
  QByteArray result(text.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i) {
    // ScrambleBytes never produces a character above U+00FF, so such a character is read as '?'
    // rather than truncated.
    const int c = text[i].unicode() <= 255 ? text[i].unicode() : int{'?'};
    const int k = static_cast<unsigned char>(key_bytes[i % key_bytes.size()]);
    int v = c - k;
    if (v < 1) v += 255;
    result[i] = static_cast<char>(static_cast<unsigned char>(v));
  }
  return result;
}

QString ScrambleText(const QString& text, const QString& key) {
  return ScrambleBytes(text.toUtf8(), key);
}

QString UnscrambleText(const QString& text, const QString& key) {
  return QString::fromUtf8(UnscrambleBytes(text, key));
}

void RecordSampleFiles(const QString& app_folder, Settings& settings) {
  const QString folder = SamplesFolder(app_folder);
  QStringList paths;
  // SamplesFolder already ends in the separator, so prefixing it gives each file's full path.
  for (const QString& name : ListFiles(folder, QStringLiteral("*.*"))) paths.append(folder + name);
  settings.Write(kSnapshotKey,
                 ScrambleText(paths.join(QLatin1Char('|')), QString::fromLatin1(kSampleRecordKey)));
}

void RecordSampleFilesIfNeeded(const QString& app_folder, Settings& settings) {
  const QString stored = settings.Read(kSnapshotKey, QString());
  // An unset key and an empty value both read as the empty default, and either one causes a fresh
  // record.
  if (stored.isEmpty()) {
    RecordSampleFiles(app_folder, settings);
    return;
  }
  // After the program has moved, the record names only files of its old place; it is made
  // again where the samples are now. A record that names any existing file is kept.
  const QStringList recorded = RecordedPaths(stored);
  // A new record is made only when the Samples folder here holds files, so an old record is never
  // replaced by one that names nothing.
  if (std::none_of(recorded.begin(), recorded.end(), PathExists) &&
      !ListFiles(SamplesFolder(app_folder), QStringLiteral("*.*")).isEmpty()) {
    RecordSampleFiles(app_folder, settings);
  }
}

void LoadSampleFiles(const QString& app_folder, FileList& list, Settings& settings,
                     Dialogs& dialogs, Shell& shell) {
  // Without a record the default "False" unscrambles to no existing path, so nothing is added.
  for (const QString& path : RecordedPaths(settings.Read(kSnapshotKey, QStringLiteral("False")))) {
    // Paths are compared as exact text, so a sample already in the list is not added twice. The
    // question below is asked even when nothing was added.
    if (PathExists(path) && !list.ListContains(path)) list.Add(path);
  }
  if (dialogs.Question(QString::fromLatin1(kOpenSamplesQuestion))) {
    shell.OpenUrl(QUrl::fromLocalFile(SamplesFolder(app_folder)));
  }
}

void LoadSampleFilesCommand(const QString& app_folder, FileList& list, Settings& settings,
                            Dialogs& dialogs, Shell& shell, TaskHost& host) {
  Procedure command(QString::fromLatin1(location::kLoadSamples), host);
  // The whole load is one step, so a failure partway through keeps the entries already added.
  command.Step(100, [&] { LoadSampleFiles(app_folder, list, settings, dialogs, shell); });
}

}  // namespace calvenor

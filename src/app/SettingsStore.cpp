#include "app/SettingsStore.h"

#include <QRegularExpression>

#include "base/ErrorReport.h"
#include "base/Failures.h"

namespace calvenor {

SettingsStore::SettingsStore()
    : make_([] {
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           QString::fromLatin1(kSettingsOrganisation),
                                           QString::fromLatin1(kSettingsApplication));
      }),
      settings_(make_()) {}

SettingsStore::SettingsStore(const QString& path)
    : make_([path] { return std::make_unique<QSettings>(path, QSettings::NativeFormat); }),
      settings_(make_()) {}

void SettingsStore::StartClean() {
  // QSettings keeps the first error it meets for the rest of its life, so that one damaged read
  // would make every later write look failed. A new object over the same file starts clean: Qt
  // shares the file's parsed contents, and any change not yet written, between the two, so
  // nothing is lost or read again. Its first sync tells the state of the store now.
  if (settings_->status() == QSettings::FormatError) damage_found_ = true;
  if (settings_->status() != QSettings::NoError) settings_ = make_();
}

QString SettingsStore::Read(const QString& key, const QString& default_value) {
  std::lock_guard lock(mutex_);
  StartClean();
  // Picks up what another copy of the program wrote since the last read.
  settings_->sync();
  const bool present = settings_->contains(key);
  const QString value = present ? settings_->value(key).toString() : default_value;
  // Qt reads a section of the file only when a key of it is first looked up, so damage inside
  // a section shows only now.
  if (settings_->status() == QSettings::FormatError) damage_found_ = true;
  if (damage_found_ && !damage_reported_) {
    damage_reported_ = true;
    throw StepFailure(QStringLiteral("The settings file %1 holds text that cannot be read; the "
                                     "settings that could be read are used, and the file is "
                                     "written anew at the next change")
                          .arg(settings_->fileName()));
  }
  return value;
}

void SettingsStore::Write(const QString& key, const QString& value) {
  std::lock_guard lock(mutex_);
  StartClean();
  const bool had_value = settings_->contains(key);
  const QVariant old_value = settings_->value(key);
  settings_->setValue(key, value);
  settings_->sync();
  bool failed = settings_->status() == QSettings::AccessError;
  if (settings_->status() == QSettings::FormatError) {
    // The file had been spoiled by another program and was read again during this write. The
    // error Qt keeps hides whether the change went out; a fresh object still holds it, and
    // cannot write it, when it did not.
    StartClean();
    failed = settings_->status() == QSettings::AccessError;
  }
  if (!failed) return;
  // The value never reached the disk, so reads must not find it in memory either.
  if (had_value) {
    settings_->setValue(key, old_value);
  } else {
    settings_->remove(key);
  }
  throw StepFailure(QStringLiteral("Cannot write the setting \"%1\" to %2: the file or its folder "
                                   "cannot be written")
                        .arg(key, settings_->fileName()));
}

QString SettingsStore::FileName() const { return settings_->fileName(); }

bool ReadBooleanSetting(Settings& settings, const QString& key, bool default_value) {
  const QString text =
      settings.Read(key, default_value ? QStringLiteral("1") : QStringLiteral("0"));
  if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
  // Decimal number text only: "nan", "inf" or hexadecimal are no numbers here.
  static const QRegularExpression kDecimal(
      QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
  if (kDecimal.match(text).hasMatch()) return text.trimmed().toDouble() != 0;
  throw StepFailure(QStringLiteral("Type mismatch"));
}

QString BooleanText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace calvenor

/*
 * Keeps one QSettings object behind a mutex, so reads and writes from several threads happen one
 * at a time. Each read syncs first and each write syncs after, and a failed write becomes a
 * StepFailure. ReadBooleanSetting works on any Settings and accepts True/False text or a decimal
 * number.
 */
#include "app/SettingsStore.h"

#include <QRegularExpression>

#include "base/ErrorReport.h"
#include "base/Failures.h"

namespace calvenor {

SettingsStore::SettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QString::fromLatin1(kSettingsOrganisation),
                                            QString::fromLatin1(kSettingsApplication))) {}

SettingsStore::SettingsStore(const QString& path)
    : settings_(std::make_unique<QSettings>(path, QSettings::NativeFormat)) {}

QString SettingsStore::Read(const QString& key, const QString& default_value) {
  std::lock_guard lock(mutex_);
  // Picks up what another copy of the program wrote since the last read.
  settings_->sync();
  // An absent key gives the default unchanged, not an empty string from value().
  if (!settings_->contains(key)) return default_value;
  return settings_->value(key).toString();
}

void SettingsStore::Write(const QString& key, const QString& value) {
  std::lock_guard lock(mutex_);
  settings_->setValue(key, value);
  settings_->sync();
  // status() reflects the sync just done, so a store that cannot be saved is reported at the write
  // that needed it.
  if (settings_->status() != QSettings::NoError) {
    throw StepFailure(
        QStringLiteral("Cannot write the setting \"%1\" to %2").arg(key, settings_->fileName()));
  }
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
  // With a default of false, an absent key reads "0", which matches the decimal form and gives
  // false; "2.5" gives true.
  if (kDecimal.match(text).hasMatch()) return text.trimmed().toDouble() != 0;
  throw StepFailure(QStringLiteral("Type mismatch"));
}

QString BooleanText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace calvenor

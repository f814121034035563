#pragma once

#include <QSettings>
#include <memory>
#include <mutex>

#include "commands/Settings.h"

namespace calvenor {

// The per-user store of the user's choices: QSettings in the platform's native format under
// the organisation "Velmora" and the application "Calvenor". Every write is on disk before it
// returns; every read sees what another running copy wrote before it.
class SettingsStore : public Settings {
 public:
  // The user's own store.
  SettingsStore();
  // A store kept in the file `path`, for tests.
  explicit SettingsStore(const QString& path);

  QString Read(const QString& key, const QString& default_value) override;
  // Throws StepFailure when the store cannot be written.
  void Write(const QString& key, const QString& value) override;

  QString FileName() const;

 private:
  std::mutex mutex_;
  std::unique_ptr<QSettings> settings_;
};

inline constexpr char kSettingsOrganisation[] = "Velmora";
inline constexpr char kSettingsApplication[] = "Calvenor";

// Reads an option button's stored state: "True" or "False" in any letter case, or a decimal
// number (0 is False, any other number True). A default is passed to the store as 1 or 0.
// Any other text throws StepFailure("Type mismatch").
bool ReadBooleanSetting(Settings& settings, const QString& key, bool default_value);

// The text under which a Boolean is stored.
QString BooleanText(bool value);

}  // namespace calvenor

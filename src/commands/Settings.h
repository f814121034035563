#pragma once

#include <QString>

namespace calvenor {

// The per-user store of named text values. A read returns the stored text when the key is
// present (even when empty), else the default; a write is on disk when it returns.
class Settings {
 public:
  virtual ~Settings() = default;
  virtual QString Read(const QString& key, const QString& default_value) = 0;
  virtual void Write(const QString& key, const QString& value) = 0;
};

}  // namespace calvenor

#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace calvenor::testing {

// A temporary folder with small helpers to write and read fixture files by relative name.
class Fixture {
 public:
  Fixture();
  QString Path(const QString& relative = QString()) const;
  // Writes `bytes` to `relative` (creating its folders) and returns the full path.
  QString Write(const QString& relative, const QByteArray& bytes) const;
  QString MakeFolder(const QString& relative) const;
  static QByteArray Read(const QString& path);

 private:
  QTemporaryDir dir_;
};

// Turns the event loop until `done` holds; false if it does not within ten seconds (a hung
// worker or program), so a broken test fails instead of hanging.
bool WaitUntil(const std::function<bool()>& done);

}  // namespace calvenor::testing

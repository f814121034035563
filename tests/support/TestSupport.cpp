/*
 * Implements the test helpers. Fixture builds every path under a QTemporaryDir that it removes
 * when destroyed. WaitUntil polls a condition while running the Qt event loop.
 */
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <stdexcept>

namespace calvenor::testing {

Fixture::Fixture() {
  // An unusable temporary folder stops the test at once instead of letting later writes fail one
  // by one.
  if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder");
}

QString Fixture::Path(const QString& relative) const {
  return relative.isEmpty() ? dir_.path() : dir_.path() + QLatin1Char('/') + relative;
}

QString Fixture::Write(const QString& relative, const QByteArray& bytes) const {
  const QString path = Path(relative);
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  // A failed open or a short write throws, so a test never runs on a partial fixture.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    throw std::runtime_error("cannot write fixture " + path.toStdString());
  }
  return path;
}

QString Fixture::MakeFolder(const QString& relative) const {
  const QString path = Path(relative);
  QDir().mkpath(path);
  return path;
}

QByteArray Fixture::Read(const QString& path) {
  QFile file(path);
  // An unopenable file reads as an empty array, not an error.
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

bool WaitUntil(const std::function<bool()>& done) {
  const QDeadlineTimer deadline(10000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    // Runs events for up to 10 ms, then sleeps 1 ms, so queued signals are delivered without a
    // busy loop.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

}  // namespace calvenor::testing

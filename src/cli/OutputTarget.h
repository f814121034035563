#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace calvenor {

// Where calvenor-join puts the join: joined.csv in a folder as the window does, a file the user
// names (-o FILE), or standard output (-o -). The engine writes joined.csv into a folder; for a
// named file or standard output that folder is a private temporary one, and the result is moved
// into place (or copied out) once the engine is done.
class OutputTarget {
 public:
  static OutputTarget Folder(QString folder);
  static OutputTarget File(QString path);
  static OutputTarget StandardOutput();

  // A refusal that only this target can make, before anything is touched; empty when none.
  // Refusals are checked in the engine's order: no files, no folder, output listed as input.
  QString Refusal(const QStringList& entries) const;

  // The folder the engine is to write joined.csv into; empty (with `failure` set) when the
  // temporary folder cannot be made.
  QString EngineFolder(QString& failure);

  enum class Delivery { kDelivered, kReaderGone, kFailed };
  // Puts what the engine wrote in its place: renamed over the named file (a link there is
  // replaced, never followed) or copied to `out`. `failure` describes a kFailed delivery.
  Delivery Deliver(std::FILE* out, QString& failure);

 private:
  enum class Kind { kFolder, kFile, kStandardOutput };
  OutputTarget(Kind kind, QString path) : kind_(kind), path_(std::move(path)) {}
  QString WrittenPath() const;

  Kind kind_;
  QString path_;
  std::unique_ptr<QTemporaryDir> temporary_;
};

}  // namespace calvenor

#include "app/Cursors.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>

#include "base/ErrorReport.h"
#include "base/Failures.h"

namespace calvenor {

namespace {

int LittleEndian16(const QByteArray& bytes, int offset) {
  return static_cast<unsigned char>(bytes[offset]) |
         (static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

}  // namespace

QCursor LoadCursorFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw StepFailure(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
  }
  const QByteArray bytes = file.readAll();
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ico");
  const QImage image = reader.read();
  if (image.isNull()) {
    throw StepFailure(
        QStringLiteral("Cannot read the pointer image %1: %2").arg(path, reader.errorString()));
  }
  // A cursor file (resource type 2) keeps the hot spot of its first image in the directory
  // entry where an icon keeps its colour planes and bit count.
  constexpr int kHeaderSize = 6;
  constexpr int kEntrySize = 16;
  int hot_x = image.width() / 2;
  int hot_y = image.height() / 2;
  if (bytes.size() >= kHeaderSize + kEntrySize && LittleEndian16(bytes, 2) == 2) {
    hot_x = LittleEndian16(bytes, kHeaderSize + 4);
    hot_y = LittleEndian16(bytes, kHeaderSize + 6);
  }
  return QCursor(QPixmap::fromImage(image), hot_x, hot_y);
}

}  // namespace calvenor

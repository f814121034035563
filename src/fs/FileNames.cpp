/*
 * Decides whether a name read from the system can be used. Its bytes must decode as UTF-8, and its
 * code points must include no control character, "?" or lone surrogate.
 */
#include "fs/FileNames.h"

#include <QStringDecoder>

namespace calvenor {

bool HasUnsupportedChars(const QString& name) {
  for (qsizetype i = 0; i < name.size(); ++i) {
    char32_t code = name[i].unicode();
    // A valid pair is combined into one code point so the range test sees the whole character; an
    // unpaired surrogate is rejected by the next branch.
    if (QChar::isHighSurrogate(code) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      code = QChar::surrogateToUcs4(name[i], name[i + 1]);
      ++i;
    } else if (QChar::isSurrogate(code)) {
      return true;
    }
    if (code < 32 || code == U'?' || (code >= 127 && code <= 159)) return true;
  }
  return false;
}

std::optional<QString> DecodeNativeName(const QByteArray& name) {
  // A name may begin with U+FEFF; it is part of the name, not a byte-order mark.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString text = decoder.decode(name);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

std::optional<QString> SupportedNativeName(const QByteArray& name) {
  std::optional<QString> text = DecodeNativeName(name);
  // Valid UTF-8 that holds an unsupported character is dropped just like undecodable bytes.
  if (text && HasUnsupportedChars(*text)) text.reset();
  return text;
}

}  // namespace calvenor

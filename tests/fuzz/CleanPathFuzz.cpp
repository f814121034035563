// CleanPath in both dialects agrees with a description by runs: a leading run of separators
// becomes the dialect's leading run, and any other run of n separators becomes n - n / 2 (one
// left-to-right pass that merges pairs and does not look again). Every other character stays,
// in order; the other dialect's separator is an ordinary character.
#include "FuzzSupport.h"
#include "fs/Paths.h"

using namespace calvenor;
using namespace calvenor::fuzz;

namespace {

// Mostly the characters that matter here, now and then any UTF-16 unit.
QString PathText(std::string_view bytes) {
  static constexpr char16_t kAlphabet[] = {u'/', u'\\', u'/', u'\\', u'a', u':', u'.', u'\u00E9'};
  QString text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b >= 0xF8 && i + 2 < bytes.size()) {
      text.append(QChar(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                                              static_cast<std::uint8_t>(bytes[i + 2]))));
      i += 2;
    } else {
      text.append(QChar(kAlphabet[b % std::size(kAlphabet)]));
    }
  }
  return text;
}

QString ByRuns(const QString& path, PathDialect dialect) {
  const QChar sep = QLatin1Char(dialect.separator);
  QString out;
  qsizetype i = 0;
  while (i < path.size()) {
    if (path[i] != sep) {
      out.append(path[i++]);
      continue;
    }
    qsizetype run = 0;
    const bool leading = i == 0;
    while (i < path.size() && path[i] == sep) ++i, ++run;
    out.append(QString(leading ? dialect.leading_run : run - run / 2, sep));
  }
  return out;
}

QString WithoutSeparators(QString text, PathDialect dialect) {
  return text.remove(QLatin1Char(dialect.separator));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString path = PathText(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const PathDialect dialect : {kPosixPaths, kWindowsPaths}) {
    const QString cleaned = CleanPath(path, dialect);
    Check(cleaned == ByRuns(path, dialect), "CleanPath merges separator runs as described",
          Hex(path) + "\ncleaned: " + Hex(cleaned));
    Check(WithoutSeparators(cleaned, dialect) == WithoutSeparators(path, dialect),
          "CleanPath keeps every other character in order");
    Check(cleaned.isEmpty() == path.isEmpty(), "only the empty path cleans to empty");
  }
  return 0;
}

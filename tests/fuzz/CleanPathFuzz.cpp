// CleanPath in both dialects agrees with a description by runs: a leading run of separators
// becomes the dialect's leading run, and any other run of n separators becomes n - n / 2 (one
// left-to-right pass that merges pairs and does not look again). Every other character stays,
// in order; the other dialect's separator is an ordinary character.
#include "FuzzSupport.h"
#include "fs/Paths.h"

using namespace calvenor;
using namespace calvenor::fuzz;

namespace {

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
  // Mostly the characters that matter here.
  const QString path =
      TextFrom(std::string_view(reinterpret_cast<const char*>(data), size), u"/\\/\\a:.\u00E9");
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

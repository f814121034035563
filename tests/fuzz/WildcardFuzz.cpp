// The wildcard matcher agrees with the textbook table of which prefix of the pattern matches
// which prefix of the name ("*" any run, "?" any one character, letter case ignored), and "*.*"
// matches every name.
#include <vector>

#include "FuzzSupport.h"
#include "fs/Wildcard.h"

using namespace calvenor;
using namespace calvenor::fuzz;

namespace {

bool Reference(const QString& name, const QString& pattern) {
  if (pattern == QLatin1String("*.*")) return true;
  const QString n = name.toCaseFolded();
  const QString p = pattern.toCaseFolded();
  // matches[j]: the pattern so far matches the first j characters of the name.
  std::vector<char> matches(static_cast<std::size_t>(n.size()) + 1, 0);
  matches[0] = 1;
  for (const QChar c : p) {
    std::vector<char> next(matches.size(), 0);
    for (std::size_t j = 0; j < matches.size(); ++j) {
      if (c == QLatin1Char('*')) {
        next[j] = matches[j] || (j > 0 && next[j - 1]);
      } else if (j > 0) {
        next[j] =
            matches[j - 1] && (c == QLatin1Char('?') || c == n[static_cast<qsizetype>(j - 1)]);
      }
    }
    matches.swap(next);
  }
  return matches.back() != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const QString pattern = TextFrom(input.Take(input.Byte() % 24), u"*?*aA.b\u00E9\u00C9\u00DF");
  // Names mostly leave out the wildcard characters, but may hold them.
  const QString name = TextFrom(input.Rest(), u"aA.b\u00E9\u00C9\u00DFaA.b\u00E9\u00C9\u00DF*?");
  const bool matches = WildcardPattern(pattern).Matches(name);
  Check(matches == Reference(name, pattern), "the matcher agrees with the table",
        "pattern " + Hex(pattern) + "\nname " + Hex(name) + "\nmatcher says " +
            (matches ? "yes" : "no"));
  return 0;
}

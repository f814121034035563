#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace calvenor {

// What the window's command line asks for: `calvenor [--help | --version] [PATH...]`.
struct WindowArguments {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kRun;
  // The paths to add to the list at start-up, in order, as given.
  QStringList paths;
  // For kError: what was wrong, without the usage line.
  QString error;
};

// Reads the arguments after the program's name. "--" ends the options, so any later argument
// is a path, and a lone "-" is a path too. With `strict` off an unknown option is passed over,
// so that the arguments can be read before Qt has taken its own options out of them.
WindowArguments ParseWindowArguments(const QStringList& arguments, bool strict = true);

// The usage line, and the text of --help and of --version.
QString WindowUsage();
QString WindowHelp();
QString WindowVersion();

// Answers what needs no window: prints the help or the version to `out` (exit code 0) or the
// error and the usage line to `err` (exit code 2). Nothing for kRun.
std::optional<int> AnswerWithoutWindow(const WindowArguments& arguments, std::FILE* out,
                                       std::FILE* err);

}  // namespace calvenor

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
// is a path, and a lone "-" is a path too. Qt's own options (-style NAME, -platform NAME,
// --stylesheet=FILE and the like) are passed over with their values, so the arguments can be
// read before Qt has started and taken them out; any other option is an error. With `strict`
// off an unknown option is passed over too.
WindowArguments ParseWindowArguments(const QStringList& arguments, bool strict = true);

// The length of Qt's own option at `arguments[index]` with its value: 1 or 2 arguments, or 0
// when it is not one of Qt's.
int QtOptionLength(const QStringList& arguments, qsizetype index);

// The usage line, and the text of --help and of --version.
QString WindowUsage();
QString WindowHelp();
QString WindowVersion();
// The version as the Help message ends: "Calvenor version X.Y.Z".
QString VersionLine();

// Answers what needs no window: prints the help or the version to `out` (exit code 0) or the
// error and the usage line to `err` (exit code 2). Nothing for kRun.
std::optional<int> AnswerWithoutWindow(const WindowArguments& arguments, std::FILE* out,
                                       std::FILE* err);

}  // namespace calvenor

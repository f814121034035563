/*
 * Turns the command line into a WindowArguments action without needing Qt to be running, and
 * answers help, version and errors without a window. ParseWindowArguments walks the arguments
 * once. Qt's own options are stepped over by the count QtOptionLength gives, arguments that are
 * not options become paths, and --help or --version ends the walk at once. AnswerWithoutWindow
 * then prints the text for that action and gives an exit code, or nullopt for kRun so the caller
 * goes on to start the window.
 */
#include "app/WindowArguments.h"

namespace calvenor {

namespace {

// The command-line options of QGuiApplication and QApplication (and of the X11 platform), and
// whether each takes a value. Qt takes each with one dash or two.
struct QtOption {
  const char* name;
  bool takes_value;
};
// Matched exactly against the option's name once its dashes and any "=value" are removed, so
// "-style", "--style" and "--style=fusion" all match "style".
constexpr QtOption kQtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"geometry", true},
    {"qwindowtitle", true},
    {"title", true},
    {"qwindowicon", true},
    {"icon", true},
    {"session", true},
    {"display", true},
    {"name", true},
    {"style", true},
    {"stylesheet", true},
    {"reverse", false},
    {"widgetcount", false},
    {"testability", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
    {"qmljsdebugger", true},
};

}  // namespace

// Traced: "--style=fusion" loses one dash, then the other, giving name "style" with a value joined
// by "=", so 1. "-style fusion" gives 2, but a final "-style" with nothing after it gives 1.
// "--reverse=x" gives 0, because an option that takes no value may not carry one; strict parsing
// then reports it as unknown.
int QtOptionLength(const QStringList& arguments, qsizetype index) {
  QString argument = arguments.at(index);
  if (argument.startsWith(QLatin1String("--"))) argument.remove(0, 1);
  // An argument without a leading dash is not an option, so it is never one of Qt's.
  if (!argument.startsWith(QLatin1Char('-'))) return 0;
  argument.remove(0, 1);
  const qsizetype equals = argument.indexOf(QLatin1Char('='));
  const QString name = equals < 0 ? argument : argument.left(equals);
  for (const QtOption& option : kQtOptions) {
    if (name != QLatin1String(option.name)) continue;
    if (equals >= 0) return option.takes_value ? 1 : 0;
    // The value is counted only when another argument exists, so the caller's skip never moves
    // past the end of the list.
    return option.takes_value && index + 1 < arguments.size() ? 2 : 1;
  }
  return 0;
}

// Traced: ["-style", "fusion", "a.csv", "--", "-x"] skips the first two, adds "a.csv", ends the
// options at "--", and adds "-x" as a path. The result is kRun with paths a.csv and -x.
WindowArguments ParseWindowArguments(const QStringList& arguments, bool strict) {
  WindowArguments result;
  bool options_ended = false;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments.at(i);
    // A lone "-" is one character long, so it is kept as a path, not treated as an option.
    const bool is_option =
        !options_ended && argument.size() > 1 && argument.startsWith(QLatin1Char('-'));
    // After "--", is_option is false, so even Qt's option names are taken as paths.
    if (is_option && argument != QLatin1String("--")) {
      if (const int length = QtOptionLength(arguments, i); length > 0) {
        // Minus one because the loop's ++i also steps; a length of 2 passes over the option and
        // its value.
        i += length - 1;
        continue;
      }
    }
    if (!is_option) {
      result.paths.append(argument);
    } else if (argument == QLatin1String("--")) {
      options_ended = true;
    } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
      // Returning here throws away the paths and any error found earlier, so help is answered even
      // after an unknown option.
      return {WindowArguments::Action::kHelp, {}, {}};
    } else if (argument == QLatin1String("--version")) {
      return {WindowArguments::Action::kVersion, {}, {}};
    } else if (strict && result.action == WindowArguments::Action::kRun) {
      // The first unknown option is the one reported; a later --help still wins.
      result.action = WindowArguments::Action::kError;
      result.error = QStringLiteral("unknown option: %1").arg(argument);
    }
  }
  // On an error no paths are returned, so a caller can never start with a partial list.
  if (result.action == WindowArguments::Action::kError) result.paths.clear();
  return result;
}

QString WindowUsage() { return QStringLiteral("Usage: calvenor [--help] [--version] [PATH...]"); }

QString WindowHelp() {
  return WindowUsage() + QStringLiteral(
                             "\n\n"
                             "Joins CSV or plain-text files into one joined.csv.\n\n"
                             "Each PATH is added to the window's list of files, in order; a "
                             "folder adds\nthe files of its whole tree, as dropping it on the "
                             "list would.\n\n"
                             "Options:\n"
                             "  -h, --help     print this help and exit\n"
                             "      --version  print the version and exit\n"
                             "  --             every later argument is a PATH\n");
}

QString VersionLine() {
  // CALVENOR_VERSION has to expand to a string literal, as QStringLiteral only accepts a literal.
  return QStringLiteral("Calvenor version %1").arg(QStringLiteral(CALVENOR_VERSION));
}

QString WindowVersion() {
  return QStringLiteral("calvenor %1\n").arg(QStringLiteral(CALVENOR_VERSION));
}

std::optional<int> AnswerWithoutWindow(const WindowArguments& arguments, std::FILE* out,
                                       std::FILE* err) {
  switch (arguments.action) {
    case WindowArguments::Action::kRun:
      return std::nullopt;
    case WindowArguments::Action::kHelp:
      // Converted to the local 8-bit encoding, the form that stdio streams expect.
      std::fputs(WindowHelp().toLocal8Bit().constData(), out);
      return 0;
    case WindowArguments::Action::kVersion:
      std::fputs(WindowVersion().toLocal8Bit().constData(), out);
      return 0;
    case WindowArguments::Action::kError:
      std::fprintf(err, "calvenor: %s\n%s\n", arguments.error.toLocal8Bit().constData(),
                   WindowUsage().toLocal8Bit().constData());
      // Exit code 2 marks wrong usage and sets it apart from the 0 of help and version.
      return 2;
  }
  // Reached only when action holds a value outside the four listed in the enum.
  return std::nullopt;
}

}  // namespace calvenor

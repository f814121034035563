#include "app/WindowArguments.h"

namespace calvenor {

WindowArguments ParseWindowArguments(const QStringList& arguments, bool strict) {
  WindowArguments result;
  bool options_ended = false;
  for (const QString& argument : arguments) {
    const bool is_option =
        !options_ended && argument.size() > 1 && argument.startsWith(QLatin1Char('-'));
    if (!is_option) {
      result.paths.append(argument);
    } else if (argument == QLatin1String("--")) {
      options_ended = true;
    } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
      return {WindowArguments::Action::kHelp, {}, {}};
    } else if (argument == QLatin1String("--version")) {
      return {WindowArguments::Action::kVersion, {}, {}};
    } else if (strict && result.action == WindowArguments::Action::kRun) {
      // The first unknown option is the one reported; a later --help still wins.
      result.action = WindowArguments::Action::kError;
      result.error = QStringLiteral("unknown option: %1").arg(argument);
    }
  }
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

QString WindowVersion() {
  return QStringLiteral("calvenor %1\n").arg(QStringLiteral(CALVENOR_VERSION));
}

std::optional<int> AnswerWithoutWindow(const WindowArguments& arguments, std::FILE* out,
                                       std::FILE* err) {
  switch (arguments.action) {
    case WindowArguments::Action::kRun:
      return std::nullopt;
    case WindowArguments::Action::kHelp:
      std::fputs(WindowHelp().toLocal8Bit().constData(), out);
      return 0;
    case WindowArguments::Action::kVersion:
      std::fputs(WindowVersion().toLocal8Bit().constData(), out);
      return 0;
    case WindowArguments::Action::kError:
      std::fprintf(err, "calvenor: %s\n%s\n", arguments.error.toLocal8Bit().constData(),
                   WindowUsage().toLocal8Bit().constData());
      return 2;
  }
  return std::nullopt;
}

}  // namespace calvenor

#include "cli/CliRunner.h"

#include <CLI/CLI.hpp>
#include <QDir>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliHost.h"
#include "commands/AddFiles.h"
#include "fs/AddFolder.h"
#include "fs/Paths.h"
#include "join/JoinCommand.h"

namespace calvenor {

namespace {

constexpr int kExitJoined = 0;
constexpr int kExitFailures = 1;
constexpr int kExitRefused = 2;
constexpr int kExitCancelled = 130;
constexpr int kExitOutputClosed = 128 + 13;  // as a process ended by SIGPIPE

void Print(std::FILE* stream, const std::string& text) {
  std::fputs(text.c_str(), stream);
  std::fflush(stream);
}

// The folder walks' host: reports and Ctrl-C as for the join (without a progress bar), and a
// count of the reports so that the exit status can tell them.
class WalkHost : public TaskHost {
 public:
  explicit WalkHost(std::FILE* err) : cli_({}, JoinDirection::kVertical, {}, QString(), err) {}
  void ReportError(const ErrorReport& report) override {
    ++reports_;
    cli_.ReportError(report);
  }
  bool Checkpoint() override { return !CliHost::StopRequested(); }
  int reports() const { return reports_; }

 private:
  CliHost cli_;
  int reports_ = 0;
};

}  // namespace

int RunCli(const QStringList& args, std::FILE* out, std::FILE* err) {
  CliHost::ResetStop();
  CLI::App app{
      "Joins CSV or plain-text files into joined.csv, one after another (vertical) or "
      "side by side (horizontal).",
      "calvenor-join"};
  app.set_version_flag("--version", std::string("calvenor-join ") + CALVENOR_VERSION);

  bool vertical = false, horizontal = false;
  bool comma = false, comma_space = false;
  std::string separator, output_folder, extension, output_file;
  bool list_only = false;
  std::vector<std::string> paths;

  auto* vertical_flag =
      app.add_flag("--vertical", vertical, "Append the files one after another (default)");
  auto* horizontal_flag =
      app.add_flag("--horizontal", horizontal, "Join the files side by side, line by line");
  vertical_flag->excludes(horizontal_flag);
  auto* comma_flag = app.add_flag("--comma", comma, "Separate the cells with a comma");
  auto* comma_space_flag = app.add_flag("--comma-space", comma_space,
                                        "Separate the cells with a comma and a space (default)");
  auto* separator_option =
      app.add_option("--separator", separator, "Separate the cells with TEXT (may be empty)")
          ->type_name("TEXT");
  comma_flag->excludes(comma_space_flag)->excludes(separator_option);
  comma_space_flag->excludes(separator_option);
  app.add_option("--output-folder", output_folder,
                 "Folder that receives joined.csv (default: the current folder)")
      ->type_name("DIR");
  auto* output_option =
      app.add_option("-o,--output", output_file,
                     "Write the join to FILE instead of joined.csv ('-' for standard output)")
          ->type_name("FILE");
  app.add_option("--ext", extension,
                 "Take from each folder PATH (and its subfolders) only the files of this "
                 "extension ('*' for every file)")
      ->type_name("EXT");
  app.add_flag("--list", list_only, "Print the files that would be joined, and join nothing");
  app.add_option("PATH", paths,
                 "Files to join, in order; a folder adds the files of its whole tree in its "
                 "place");

  std::vector<std::string> argv_text{"calvenor-join"};
  for (const QString& arg : args) argv_text.push_back(arg.toStdString());
  std::vector<const char*> argv;
  for (const std::string& text : argv_text) argv.push_back(text.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& error) {
    std::ostringstream out_text, err_text;
    const int code = app.exit(error, out_text, err_text);
    Print(out, out_text.str());
    Print(err, err_text.str());
    return code == 0 ? kExitJoined : kExitRefused;
  }

  // A folder brings its files in its place: every file as when it is dropped on the window's
  // list, or with --ext the files "Add All CSV File(s) In Folder" would add.
  QStringList entries;
  WalkHost walk_host(err);
  try {
    for (const std::string& path : paths) {
      const QString entry = QString::fromStdString(path);
      if (extension.empty()) {
        AddDroppedPaths({entry}, walk_host, [&](const QString& file) { entries.append(file); });
      } else if (FolderExists(entry)) {
        AddFolderFiles(entry, QStringLiteral("*.") + QString::fromStdString(extension), walk_host,
                       [&](const QString& file) { entries.append(file); });
      } else {
        entries.append(entry);
      }
    }
  } catch (const Cancelled&) {
    return kExitCancelled;
  }

  if (list_only) {
    for (const QString& entry : entries) Print(out, entry.toStdString() + "\n");
    return walk_host.reports() == 0 ? kExitJoined : kExitFailures;
  }

  SeparatorChoice choice;
  if (comma) {
    choice.mode = SeparatorMode::kComma;
  } else if (separator_option->count() > 0) {
    choice.mode = SeparatorMode::kOther;
    choice.other_text = QString::fromStdString(separator);
  }
  const QString folder = output_folder.empty() ? QDir::currentPath() + QLatin1Char(kSeparator)
                                               : QString::fromStdString(output_folder);
  CliHost host(entries, horizontal ? JoinDirection::kHorizontal : JoinDirection::kVertical, choice,
               folder, err);
  if (output_option->count() > 0) {
    OutputChoice output;
    if (output_file == "-") {
      std::fflush(out);
      output.stream_fd = ::fileno(out);
    } else {
      output.file = QString::fromStdString(output_file);
    }
    host.SetOutput(output);
  }
  JoinCommand command;
  const JoinResult result = command.StartJoining(host, host);
  switch (result.outcome) {
    case JoinOutcome::kDone:
      return result.failures == 0 && walk_host.reports() == 0 ? kExitJoined : kExitFailures;
    case JoinOutcome::kStopped:
      return kExitFailures;
    case JoinOutcome::kCancelled:
      return kExitCancelled;
    case JoinOutcome::kOutputClosed:
      return kExitOutputClosed;
    case JoinOutcome::kRefused:
    case JoinOutcome::kAlreadyRunning:
      return kExitRefused;
  }
  return kExitFailures;
}

}  // namespace calvenor

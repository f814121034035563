#include "cli/CliRunner.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <QDir>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/Failures.h"
#include "base/FileHandle.h"
#include "base/StandardDescriptors.h"
#include "cli/CliHost.h"
#include "cli/Terminal.h"
#include "fs/AddFolder.h"
#include "fs/DroppedPaths.h"
#include "fs/Paths.h"
#include "join/CsvOptionTable.h"
#include "join/FileCheck.h"
#include "join/JoinCommand.h"

namespace calvenor {

namespace {

constexpr int kExitJoined = 0;
constexpr int kExitFailures = 1;
constexpr int kExitRefused = 2;
constexpr int kExitCancelled = 130;
constexpr int kExitReaderGone = 141;  // as a pipeline tool killed by SIGPIPE reports it

constexpr char kHelpFooter[] =
    "Exit status:\n"
    "  0    joined without failures\n"
    "  1    joined, but a failure was reported (an unreadable file is reported and skipped),\n"
    "       or the output could not be written\n"
    "  2    refused (no files, no such output folder, the output listed as an input) or wrong\n"
    "       arguments\n"
    "  130  stopped by Ctrl-C\n"
    "  141  the reader of standard output went away (-o - into `head`)\n"
    "\n"
    "Examples:\n"
    "  calvenor-join -o all.csv jan.csv feb.csv mar.csv\n"
    "  zcat a.csv.gz | calvenor-join -H -s ';' - b.csv -o - | head -n 3\n"
    "  calvenor-join --list -0 --ext csv reports/ | xargs -0 wc -l\n";

void Print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// The folder walks' host: failures and Ctrl-C as for the join, and a count of the failures so
// that the exit status can tell them.
class WalkHost : public TaskHost {
 public:
  explicit WalkHost(Terminal& terminal) : terminal_(terminal) {}
  void ReportError(const ErrorReport& report) override {
    ++reports_;
    terminal_.Fail(report);
  }
  bool Checkpoint() override { return !CliHost::StopRequested(); }
  int reports() const { return reports_; }

 private:
  Terminal& terminal_;
  int reports_ = 0;
};

struct Options {
  bool vertical = false, horizontal = false;
  bool comma = false, comma_space = false;
  std::string separator, output_folder, output, extension;
  bool separator_given = false, output_folder_given = false, output_given = false;
  bool list_only = false, null_ends = false, check = false;
  bool quiet = false, full_reports = false;
  CsvOptions csv;
  std::vector<std::string> csv_values;  // the text given to each value option of the table
  std::vector<CLI::Option*> csv_given;  // each row's option, to tell whether it was given
  std::vector<std::string> paths;
};

void AddOptions(CLI::App& app, Options& o) {
  app.set_version_flag("--version", std::string("calvenor-join ") + CALVENOR_VERSION);
  app.footer(kHelpFooter);
  auto* vertical =
      app.add_flag("--vertical", o.vertical, "Append the files one after another (default)");
  auto* horizontal =
      app.add_flag("-H,--horizontal", o.horizontal, "Join the files side by side, line by line");
  vertical->excludes(horizontal);
  auto* comma = app.add_flag("--comma", o.comma, "Separate the cells with a comma");
  auto* comma_space = app.add_flag("--comma-space", o.comma_space,
                                   "Separate the cells with a comma and a space (default)");
  auto* separator =
      app.add_option("-s,--separator", o.separator, "Separate the cells with TEXT (may be empty)")
          ->type_name("TEXT");
  comma->excludes(comma_space)->excludes(separator);
  comma_space->excludes(separator);
  auto* output = app.add_option("-o,--output", o.output,
                                "Write the join to FILE (replaced if it exists); '-' writes it "
                                "to standard output")
                     ->type_name("FILE");
  auto* output_folder =
      app.add_option("--output-folder", o.output_folder,
                     "Folder that receives joined.csv (default: the current folder)")
          ->type_name("DIR");
  output->excludes(output_folder);
  // The CSV options, from the table the window reads too.
  const std::vector<CsvOptionRow>& table = CsvOptionTable();
  o.csv_values.resize(table.size());
  o.csv_given.assign(table.size(), nullptr);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const CsvOptionRow& row = table[i];
    CLI::Option* option = nullptr;
    if (row.is_flag() && row.set == nullptr) {
      option = app.add_flag(row.flag, o.csv.*row.member, row.help);
    } else if (row.is_flag()) {
      // A flag that may be given a value: --source-column or --source-column=path.
      option = app.add_flag(std::string(row.flag) + "{" + row.get(CsvOptions()).toStdString() + "}",
                            o.csv_values[i], row.help)
                   ->type_name(std::string("[=") + row.value_name + "]");
    } else {
      option = app.add_option(row.flag, o.csv_values[i], row.help)->type_name(row.value_name);
    }
    if (row.only_for == JoinDirection::kVertical) option->excludes(horizontal);
    o.csv_given[i] = option;
  }
  app.add_option("-e,--ext", o.extension,
                 "Take from each folder PATH (and its subfolders) only the files of this "
                 "extension ('*' for every file)")
      ->type_name("EXT");
  auto* list =
      app.add_flag("--list", o.list_only, "Print the files that would be joined, and join nothing");
  app.add_flag("--check", o.check,
               "Read every file once and print a tab-separated line about each (encoding, line "
               "ends, lines, records, fields, delimiter, header compared with the first file's); "
               "join nothing");
  app.add_flag("-0,--null", o.null_ends, "With --list, end each file with a NUL, not a line feed")
      ->needs(list);
  app.add_flag("-q,--quiet", o.quiet,
               "Print nothing when the join succeeds (failures and refusals are still printed)");
  app.add_flag("--report", o.full_reports,
               "Print each failure as the full error report (for bug reports)");
  app.add_option("PATH", o.paths,
                 "Files to join, in order ('-' is standard input); a folder adds the files of "
                 "its whole tree in its place");
  app.parse_complete_callback([&o, separator, output_folder, output] {
    o.separator_given = separator->count() > 0;
    o.output_folder_given = output_folder->count() > 0;
    o.output_given = output->count() > 0;
  });
}

// Sets the value options that were given and checks that each option given suits the direction.
void ApplyCsvOptions(Options& o) {
  const std::vector<CsvOptionRow>& table = CsvOptionTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const CsvOptionRow& row = table[i];
    if (o.csv_given[i]->count() == 0) continue;
    if (row.only_for == JoinDirection::kHorizontal && !o.horizontal) {
      throw CLI::ValidationError(row.flag, "needs --horizontal");
    }
    if (row.is_flag()) o.csv.*row.member = true;
    if (row.set != nullptr && !row.set(o.csv, QString::fromStdString(o.csv_values[i]))) {
      throw CLI::ValidationError(
          row.flag, "not a valid " + std::string(row.value_name) + ": " + o.csv_values[i]);
    }
  }
}

// A folder brings its files in its place: every file as when it is dropped on the window's list,
// or with --ext the files "Add All CSV File(s) In Folder" would add. Standard input is never a
// folder, whatever the current folder holds.
QStringList Entries(const Options& o, WalkHost& walk_host) {
  QStringList entries;
  const auto add = [&](const QString& file) { entries.append(file); };
  for (const std::string& path : o.paths) {
    const QString entry = QString::fromStdString(path);
    if (entry == QLatin1String(kStandardInputEntry)) {
      entries.append(entry);
    } else if (o.extension.empty()) {
      AddDroppedPaths({entry}, walk_host, add);
    } else if (FolderExists(entry)) {
      AddFolderFiles(entry, QStringLiteral("*.") + QString::fromStdString(o.extension), walk_host,
                     add);
    } else {
      entries.append(entry);
    }
  }
  return entries;
}

// The output folder: an empty --output-folder (an unset variable in a script) is refused by the
// engine like an empty folder text; only a missing option means the current folder.
QString OutputFolderOf(const Options& o) {
  return o.output_folder_given ? QString::fromStdString(o.output_folder)
                               : QDir::currentPath() + QLatin1Char(kSeparator);
}

// Prints the check of every entry; a file that cannot be read is told on standard error and
// makes the status 1, and the others are still checked.
int CheckFiles(const QStringList& entries, int status, std::FILE* out, std::FILE* err) {
  Print(out, FileCheckHeaderRow().toStdString() + "\n");
  std::optional<FileCheck> first;
  for (const QString& entry : entries) {
    if (CliHost::StopRequested()) return kExitCancelled;
    try {
      const FileCheck check = CheckFile(entry);
      Print(out, FileCheckRow(entry, check, first ? &*first : nullptr).toStdString() + "\n");
      if (!first) first = check;
    } catch (const StepFailure& failure) {
      Print(err, std::string(kProgramName) + ": " + failure.what() + "\n");
      status = kExitFailures;
    }
  }
  return status;
}

// A run with no arguments at all is most likely someone trying the tool: it gets the usage and
// the way to the help, not the engine's "No files added.".
int UsageFailure(std::FILE* err) {
  Print(err, std::string("Usage: ") + kProgramName + " [OPTION]... PATH...\nTry '" + kProgramName +
                 " --help' for more information.\n");
  return kExitRefused;
}

int ParseFailure(CLI::App& app, const CLI::ParseError& error, std::FILE* out, std::FILE* err) {
  if (error.get_exit_code() == 0) {  // --help, --version
    std::ostringstream out_text, err_text;
    app.exit(error, out_text, err_text);
    Print(out, out_text.str());
    Print(err, err_text.str());
    return kExitJoined;
  }
  Print(err, std::string(kProgramName) + ": " + error.what() + "\nTry '" + kProgramName +
                 " --help' for more information.\n");
  return kExitRefused;
}

}  // namespace

int RunCli(const QStringList& args, std::FILE* out, std::FILE* err) {
  CliHost::ResetStop();
  if (args.isEmpty()) return UsageFailure(err);
  CLI::App app{
      "Joins CSV or plain-text files into one, one after another (vertical) or side by side "
      "(horizontal).",
      kProgramName};
  Options o;
  AddOptions(app, o);

  std::vector<std::string> argv_text{kProgramName};
  for (const QString& arg : args) argv_text.push_back(arg.toStdString());
  std::vector<const char*> argv;
  for (const std::string& text : argv_text) argv.push_back(text.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
    ApplyCsvOptions(o);
  } catch (const CLI::ParseError& error) {
    return ParseFailure(app, error, out, err);
  }

  TerminalStyle style;
  style.quiet = o.quiet;
  style.full_reports = o.full_reports;
  style.progress = ::isatty(::fileno(err)) == 1;
  Terminal terminal(err, style);

  WalkHost walk_host(terminal);
  QStringList entries;
  try {
    entries = Entries(o, walk_host);
  } catch (const Cancelled&) {
    return kExitCancelled;
  }
  const int walk_status = walk_host.reports() == 0 ? kExitJoined : kExitFailures;

  if (o.check) return CheckFiles(entries, walk_status, out, err);
  // A standard descriptor that was closed reads or writes /dev/null now: joining from it or
  // into it would lose the join without a word.
  if (!o.list_only && StandardInputWasClosed() &&
      entries.contains(QLatin1String(kStandardInputEntry))) {
    terminal.Refuse(QStringLiteral("Cannot read -: standard input is closed"));
    return kExitRefused;
  }
  if (o.output_given && o.output == kStandardInputEntry && ::fileno(out) == STDOUT_FILENO &&
      StandardOutputWasClosed()) {
    terminal.Refuse(QStringLiteral("Cannot write to -: standard output is closed"));
    return kExitRefused;
  }

  if (o.list_only) {
    const char end = o.null_ends ? '\0' : '\n';
    for (const QString& entry : entries) Print(out, entry.toLocal8Bit().toStdString() + end);
    return walk_status;
  }

  SeparatorChoice choice;
  if (o.comma) {
    choice.mode = SeparatorMode::kComma;
  } else if (o.separator_given) {
    choice.mode = SeparatorMode::kOther;
    choice.other_text = QString::fromStdString(o.separator);
  }
  CliHost host(entries, o.horizontal ? JoinDirection::kHorizontal : JoinDirection::kVertical,
               choice, OutputFolderOf(o), terminal);
  host.SetCsv(o.csv);
  if (o.output_given) {
    // An empty name (an unset variable in a script) must not mean joined.csv here: it is
    // refused as a file in no folder.
    if (o.output.empty()) {
      terminal.Refuse(QString::fromLatin1(kNoFolderMessage));
      return kExitRefused;
    }
    OutputChoice output;
    if (o.output == kStandardInputEntry) {  // "-" names standard output here
      std::fflush(out);
      output.stream_fd = ::fileno(out);
    } else {
      output.file = QString::fromStdString(o.output);
    }
    host.SetOutput(output);
  }
  JoinCommand command;
  const JoinResult result = command.StartJoining(host, host);
  switch (result.outcome) {
    case JoinOutcome::kDone:
      return result.failures == 0 ? walk_status : kExitFailures;
    case JoinOutcome::kOutputClosed:
      return kExitReaderGone;
    case JoinOutcome::kStopped:
      return kExitFailures;
    case JoinOutcome::kCancelled:
      return kExitCancelled;
    case JoinOutcome::kRefused:
    case JoinOutcome::kAlreadyRunning:
      return kExitRefused;
  }
  return kExitFailures;
}

}  // namespace calvenor

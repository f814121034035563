// A vertical join of one to three files on disk gives each file widened, in list order: every LF
// not preceded by CR becomes CR LF, a last line without terminator is ended by CR LF, an empty
// file adds nothing, and a file whose first line end is a lone CR and that holds no LF has its
// CRs as line ends. The join runs through the command, as the window starts it, with windows and
// reads of 1, 2, 7 or 64 bytes or the default size, both ways of copying a large plain file:
// windows read ahead on the second thread, checked there and widened where they hold a lone LF;
// or windows copied in the kernel and checked behind the copy, a window with a lone LF taken back
// and widened through memory. Some runs send the smaller files through the planner instead, so
// that the two ways meet in one output. Some files begin with a UTF-8 mark, which is never
// copied: the output begins with one only when the first file has one and something after it.
// The files lie in a private temporary folder (the kernel copy needs real files), removed after
// every run.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "FuzzSupport.h"
#include "join/JoinCommand.h"
#include "join/JoinHost.h"
#include "join/JoinTuning.h"
#include "support/CrLfModel.h"

using namespace calvenor;
using namespace calvenor::fuzz;

namespace {

// Files stay this small so that a run takes milliseconds: a few KiB, a few hundred bytes at
// windows of one or two bytes (each window is a kernel copy and a hand-over to the verifier).
constexpr std::size_t kMaxFileSize = 4096;
std::size_t MaxFileSize(std::size_t window) {
  return window == 0 ? kMaxFileSize : std::clamp<std::size_t>(128 * window, 256, kMaxFileSize);
}

// The text of one file: each byte adds a piece, so that a few bytes put line ends of every kind
// anywhere and a few more make runs of lines already in form, long enough to fill windows. The
// letters leave out what would make the file look encoded or compressed (marks, gzip's magic).
std::string FileText(std::string_view bytes, std::size_t max_size) {
  static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz,;\" \t.";
  std::string text;
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    switch (b % 8) {
      case 0:
      case 1:
        text += "\r\n";
        break;
      case 2:
        text += '\n';
        break;
      case 3:
        text += '\r';
        break;
      case 4:
        for (int i = 0; i <= b >> 3; ++i) text += "row,in form\r\n";
        break;
      default:
        text += kLetters[(b >> 3) % kLetters.size()];
    }
    if (text.size() >= max_size) break;
  }
  text.resize(std::min(text.size(), max_size));
  return text;
}

// What the join makes of one file, worked out on the whole text at once.
std::string Widened(std::string text) {
  // A classic Mac file: its CRs are its line ends.
  if (text.find('\n') == std::string::npos) std::replace(text.begin(), text.end(), '\r', '\n');
  return calvenor::testing::CrLf(text);
}

// A front end that lists the files, answers every checkpoint with "go on" and keeps what the
// join tells.
class ListHost : public JoinHost {
 public:
  QStringList entries;
  QString folder;
  std::vector<QString> messages;
  std::vector<ErrorReport> reports;

  int EntryCount() override { return static_cast<int>(entries.size()); }
  QString EntryText(int index) override { return entries.at(index - 1); }
  JoinDirection Direction() override { return JoinDirection::kVertical; }
  SeparatorChoice Separator() override { return {}; }
  QString OutputFolderText() override { return folder; }
  void SetBusy(bool) override {}
  void SetProgressValue(double) override {}
  void SetProgressText(const QString&) override {}
  void ShowMessage(const QString& text) override { messages.push_back(text); }
  void ReportError(const ErrorReport& report) override { reports.push_back(report); }
  bool Checkpoint() override { return true; }
};

void WriteFile(const QString& path, const std::string& bytes) {
  QFile file(path);
  Check(file.open(QIODevice::WriteOnly) &&
            file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                static_cast<qint64>(bytes.size()),
        "the input file can be written");
}

// Where the output first differs from the expected bytes, with a few bytes of each from there.
std::string Difference(const std::string& expected, const std::string& out) {
  std::size_t at = 0;
  while (at < expected.size() && at < out.size() && expected[at] == out[at]) ++at;
  const auto around = [at](const std::string& s) {
    return Hex(std::string_view(s).substr(std::min(at, s.size()), 24));
  };
  return "expected " + std::to_string(expected.size()) + " bytes, got " +
         std::to_string(out.size()) + "; first difference at " + std::to_string(at) +
         "\nexpected " + around(expected) + "\ngot      " + around(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  // The low bits choose the window; the top bit reads windows ahead instead of copying them in
  // the kernel.
  const std::uint8_t window = input.Byte();
  const std::uint8_t flush = input.Byte();
  const std::uint8_t pipeline = input.Byte();
  // The low bits give the kernel-copy minimum; with the top bit, bits 4 to 6 put a mark at the
  // start of the first, second and third file.
  const std::uint8_t copy_min_and_marks = input.Byte();
  const int count = 1 + input.Byte() % 3;
  // The default window (0) leaves the engine its own sizes: one window holds a whole file here.
  const std::size_t window_size = BufferSize(window & 0x7F, 0);
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    files.push_back(FileText(i + 1 < count ? input.Take(input.Byte()) : input.Rest(),
                             MaxFileSize(window_size)));
  }

  const JoinTuning tuning{
      .read_chunk = window_size,
      .kernel_copy_min = 1 + copy_min_and_marks % 16,
      // Mostly every file is copied ahead; else only those at least this large.
      .pipeline_min = pipeline % 4 != 0 ? 0 : std::int64_t{64} * (pipeline >> 2),
      .flush_size = BufferSize(flush, JoinTuning().flush_size),
      .checkpoint_interval = {},
      .copy_in_kernel = window < 0x80};

  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  auto marked = [&](std::size_t i) {
    return copy_min_and_marks >= 0x80 && (copy_min_and_marks >> (4 + i) & 1) != 0;
  };
  std::string expected;
  if (marked(0) && !files[0].empty()) expected += kMark;
  for (const std::string& file : files) expected += Widened(file);

  QTemporaryDir folder;
  Check(folder.isValid(), "a private temporary folder can be made");
  ListHost host;
  host.folder = folder.path();
  for (std::size_t i = 0; i < files.size(); ++i) {
    host.entries.append(folder.filePath(QStringLiteral("%1.csv").arg(i)));
    WriteFile(host.entries.back(), (marked(i) ? std::string(kMark) : std::string()) + files[i]);
  }
  JoinCommand command;
  command.SetTuning(tuning);
  const JoinResult result = command.StartJoining(host, host);
  QFile output(folder.filePath(QStringLiteral("joined.csv")));
  const std::string out =
      output.open(QIODevice::ReadOnly) ? output.readAll().toStdString() : "(no output)";
  output.close();
  // Only the inputs and the output: no temporary is left behind.
  const auto left = static_cast<std::size_t>(
      QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size());
  Check(folder.remove(), "the temporary folder can be removed");

  std::string reports;
  for (const ErrorReport& report : host.reports) {
    reports += std::to_string(report.step) + ": " + report.description.toStdString() + "\n";
  }
  Check(host.reports.empty(), "the join reports no failure", reports);
  Check(result.outcome == JoinOutcome::kDone &&
            host.messages == std::vector<QString>{QString::fromLatin1(kDoneMessage)},
        "the join ends with Done.");
  Check(left == files.size() + 1, "no temporary file is left behind");
  if (out != expected) {
    std::string sizes;
    for (const std::string& file : files) sizes += std::to_string(file.size()) + " ";
    Fail("the output is every file widened, in order",
         "window " + std::to_string(tuning.read_chunk) +
             (tuning.copy_in_kernel ? " in the kernel" : " through memory") + ", pipeline_min " +
             std::to_string(tuning.pipeline_min) + ", flush " + std::to_string(tuning.flush_size) +
             ", files of " + sizes + "bytes\n" + Difference(expected, out));
  }
  return 0;
}

#include "join/HorizontalJoin.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <exception>

#include "base/Failures.h"
#include "fs/Paths.h"
#include "join/JoinProgress.h"

namespace calvenor {

namespace {

constexpr std::int64_t kCaptionEvery = 1000;

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

// Temporary files of a grouped join, removed when the join ends however it ends. Each is
// created empty and closed; the join opens it by name when it needs it.
class TemporaryFiles {
 public:
  explicit TemporaryFiles(QString folder) : folder_(std::move(folder)) {}
  TemporaryFiles(const TemporaryFiles&) = delete;
  TemporaryFiles& operator=(const TemporaryFiles&) = delete;
  ~TemporaryFiles() {
    for (const QByteArray& path : paths_) ::unlink(path.constData());
  }

  QString Create() {
    QByteArray path = NativePath(folder_ + QStringLiteral("/.joined-XXXXXX"));
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
      throw OutputFailure(QStringLiteral("Cannot create a temporary file in ") + folder_ +
                          QStringLiteral(": ") + ErrnoText(errno));
    }
    ::close(fd);
    paths_.push_back(path);
    return QFile::decodeName(path);
  }

 private:
  QString folder_;
  std::vector<QByteArray> paths_;
};

}  // namespace

HorizontalJoin::HorizontalJoin(JoinSource& source, JoinSink& sink, Procedure& procedure,
                               TextFiles& text_files, QString output_path)
    : source_(source),
      sink_(sink),
      procedure_(procedure),
      text_files_(text_files),
      output_path_(std::move(output_path)) {}

std::size_t HorizontalJoin::MaxOpenInputs() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 4096;
  const std::size_t open = OpenDescriptors();
  const std::size_t soft = static_cast<std::size_t>(limit.rlim_cur);
  // Room for the output, a temporary file and what the rest of the program opens meanwhile.
  const std::size_t reserve = 8;
  const std::size_t room = soft > open + reserve ? soft - open - reserve : 0;
  return std::clamp<std::size_t>(room, 2, 4096);
}

void HorizontalJoin::RefreshSeparator() {
  const SeparatorChoice choice = source_.Separator();
  switch (choice.mode) {
    case SeparatorMode::kCommaSpace:
      separator_ = EncodeText(QStringLiteral(", "), form_);
      break;
    case SeparatorMode::kComma:
      separator_ = EncodeText(QStringLiteral(","), form_);
      break;
    case SeparatorMode::kOther:
      separator_ = EncodeText(choice.other_text, form_);
      break;
    case SeparatorMode::kNone:
      break;  // the separator of the previous cell stays
  }
}

bool HorizontalJoin::Run() {
  const std::size_t max_open = MaxOpenInputs();
  std::vector<Input> inputs;
  const int n = source_.EntryCount();
  for (int i = 1; i <= n; ++i) {
    const QString path = ShowEntryProgress(i, 148, source_, sink_, procedure_);
    procedure_.Step(156, [&] {
      SniffedFile opened = OpenTextFile(path);
      text_files_.SetFileClass(ClassOf(opened.sniffed.encoding));
      Input input{path, opened.sniffed, FileHandle()};
      if (inputs.size() < max_open) input.file = std::move(opened.file);
      inputs.push_back(std::move(input));
    });
  }

  form_ = OutputFormOf(text_files_.OutputClass());
  line_end_ = EncodeText(QStringLiteral("\r\n"), form_);
  separator_.clear();
  RefreshSeparator();

  OutputWriter output;
  try {
    TemporaryFiles temporaries(QFileInfo(output_path_).absolutePath());
    // Join groups into temporary files until the rest can be open at once.
    while (inputs.size() > max_open) {
      std::vector<Input> next;
      for (std::size_t first = 0; first < inputs.size(); first += max_open) {
        const std::size_t last = std::min(inputs.size(), first + max_open);
        std::vector<Input> group(std::make_move_iterator(inputs.begin() + first),
                                 std::make_move_iterator(inputs.begin() + last));
        QString temporary;
        OutputWriter partial;
        if (!procedure_.Step(198, [&] {
              temporary = temporaries.Create();
              partial.Open(temporary, FileHandle::Mode::kCreate);
            })) {
          return false;
        }
        const std::int64_t rows = Merge(group, partial, temporary, false);
        if (rows < 0 || !procedure_.Step(200, [&] { partial.Close(); })) return false;
        const Encoding raw = form_ == OutputForm::kUtf8 ? Encoding::kAnsi : Encoding::kUtf16LE;
        if (rows > 0) next.push_back(Input{temporary, SniffedEncoding{raw, 0}, FileHandle()});
      }
      inputs = std::move(next);
    }
    const std::int64_t rows = Merge(inputs, output, output_path_, true);
    if (rows < 0) return false;
    return procedure_.Step(200, [&] { output.Close(); });
  } catch (const Cancelled&) {
    output.CloseQuietly();
    throw;
  }
}

std::int64_t HorizontalJoin::Merge(std::vector<Input>& inputs, OutputWriter& output,
                                   const QString& output_path, bool final) {
  // The read buffers together stay near the size of a core's cache: a row takes a little from
  // every buffer, and many large buffers would make each of those visits a trip to memory.
  const std::size_t buffer_size =
      std::clamp<std::size_t>((std::size_t{2} << 20) / std::max<std::size_t>(inputs.size(), 1),
                              std::size_t{4} << 10, std::size_t{1} << 20);
  std::vector<LineReader> readers;
  readers.reserve(inputs.size());
  for (Input& input : inputs) {
    procedure_.Step(156, [&] {
      if (!input.file.IsOpen()) input.file = FileHandle::Open(input.path, FileHandle::Mode::kRead);
      readers.emplace_back(std::move(input.file), input.sniffed.encoding, input.sniffed.mark_size,
                           form_, LineReader::Options{true, buffer_size});
    });
  }
  inputs.clear();

  const QString output_name = FileNameOfPath(output_path);
  std::string& row = output.buffer();
  // The result is created with its first row (or when a long first row must be written away);
  // a UTF-16 result starts with its mark.
  auto open_result = [&] {
    if (output.IsOpen()) return;
    if (form_ == OutputForm::kUtf16LE) row.insert(0, "\xFF\xFE", 2);
    output.Open(output_path, FileHandle::Mode::kCreate);
  };
  // A failure to write the output met while a cell is read ends the join, not just that file.
  std::exception_ptr output_failure;
  for (LineReader& reader : readers) {
    reader.SetSpill(OutputWriter::kFlushSize, [&] {
      if (final) open_result();
      output.Flush();
    });
  }
  std::int64_t rows = 0;
  for (;;) {
    const std::size_t row_start = row.size();
    bool any_cell = false;
    std::size_t kept = 0;
    for (std::size_t r = 0; r < readers.size(); ++r) {
      bool has_line = false;
      // A file that fails while it is read is reported once and ends there.
      const bool read = procedure_.Step(156, [&] {
        has_line = readers[r].HasLine();
        if (!has_line) return;
        if (any_cell) row += separator_;
        any_cell = true;
        try {
          readers[r].AppendLine(row);
        } catch (const OutputFailure&) {
          output_failure = std::current_exception();
        }
      });
      if (output_failure) {
        procedure_.Step(200, [&] { std::rethrow_exception(output_failure); });
        return -1;
      }
      if (read && has_line) {
        if (kept != r) readers[kept] = std::move(readers[r]);
        ++kept;
      }
    }
    readers.erase(readers.begin() + static_cast<std::ptrdiff_t>(kept), readers.end());
    if (!any_cell) {
      row.resize(row_start);
      break;
    }
    row += line_end_;
    if (final && rows == 0 && !procedure_.Step(198, open_result)) return -1;
    if (final && rows % kCaptionEvery == 0) {
      sink_.SetProgressText(ProcessingCaption(rows, output_name));
    }
    ++rows;
    if (output.IsOpen() && !procedure_.Step(200, [&] { output.MaybeFlush(); })) return -1;
    if ((rows & 255) == 0 && pacer_.Due()) {
      procedure_.Checkpoint();
      RefreshSeparator();
    }
  }
  return rows;
}

}  // namespace calvenor

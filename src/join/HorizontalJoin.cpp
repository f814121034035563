#include "join/HorizontalJoin.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>

#include "base/Failures.h"
#include "base/NativePath.h"
#include "base/SystemCalls.h"
#include "fs/Paths.h"
#include "join/FirstRecord.h"
#include "join/JoinProgress.h"
#include "join/ShortRecords.h"
#include "join/SkipLines.h"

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
// created exclusively and written at once; the join opens it again by name to read it.
class TemporaryFiles {
 public:
  explicit TemporaryFiles(QString folder) : folder_(std::move(folder)) {}
  TemporaryFiles(const TemporaryFiles&) = delete;
  TemporaryFiles& operator=(const TemporaryFiles&) = delete;
  ~TemporaryFiles() {
    for (const QString& path : paths_) Sys().unlink(NativePath(path).constData());
  }

  // A new temporary file, open for writing; its path goes to `path`.
  FileHandle Create(QString& path) {
    FileHandle file =
        CreateUniqueFile(folder_ + QStringLiteral("/.joined-"),
                         QStringLiteral("a temporary file in ") + folder_, path);
    paths_.push_back(path);
    return file;
  }

 private:
  QString folder_;
  std::vector<QString> paths_;
};

}  // namespace

HorizontalJoin::HorizontalJoin(JoinSource& source, JoinSink& sink, Procedure& procedure,
                               TextFiles& text_files, OutputTarget& target,
                               const JoinTuning& tuning, CsvOptions options, JoinNotes* notes)
    : options_(options),
      notes_(notes),
      source_(source),
      sink_(sink),
      procedure_(procedure),
      text_files_(text_files),
      target_(target),
      tuning_(tuning),
      pacer_(tuning.checkpoint_interval) {}

void RaiseOpenFileLimit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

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

void HorizontalJoin::NoteUnread(const QString& path) {
  if (!unread_inputs_.contains(path)) unread_inputs_.append(path);
}

bool HorizontalJoin::Run() {
  const std::size_t max_open = MaxOpenInputs();
  std::vector<Input> inputs;
  const int n = source_.EntryCount();
  for (int i = 1; i <= n; ++i) {
    const QString path = ShowEntryProgress(i, 148, source_, sink_, procedure_);
    const bool open_ok = procedure_.Step(156, [&] {
      SniffedFile opened = OpenTextFile(path, options_.input_encoding);
      text_files_.SetFileClass(ClassOf(opened.sniffed.encoding));
      Input input{path, opened.sniffed, FileHandle(), FieldLayout(), std::string(), false};
      if (options_.skip_lines > 0) {
        input.start = OffsetAfterLines(opened.file, opened.sniffed, opened.sniffed.mark_size,
                                       options_.skip_lines, options_.records);
      }
      if (options_.pad) {
        input.layout = SniffFieldLayout(
            ReadFirstRecord(opened.file, opened.sniffed, options_.records, input.start).text);
      }
      // A stream cannot be opened again, so it stays open whatever the count.
      if (inputs.size() < max_open || !opened.file.seekable()) {
        input.file = std::move(opened.file);
      }
      inputs.push_back(std::move(input));
    });
    if (!open_ok) NoteUnread(path);
  }

  form_ = OutputFormOf(text_files_.OutputClass());
  line_end_ = EncodeText(QStringLiteral("\r\n"), form_);
  separator_.clear();
  RefreshSeparator();
  for (Input& input : inputs) {
    input.pad = EncodeText(
        QString(input.layout.fields - 1, QLatin1Char(input.layout.delimiter)), form_);
  }
  // Rows of a group are read back line by line, which would split the line breaks of quoted
  // fields; so a join record by record needs every file open at once.
  if (options_.records && inputs.size() > max_open) {
    procedure_.Step(156, [&] {
      throw StepFailure(QStringLiteral("Too many files to join record by record: %1 files, but "
                                       "only %2 can be open at once. Join them in smaller groups.")
                            .arg(inputs.size())
                            .arg(max_open));
    });
    return false;
  }

  OutputWriter output(tuning_.flush_size);
  try {
    TemporaryFiles temporaries(target_.is_stream() ? QDir::tempPath()
                                                   : QFileInfo(target_.path()).absolutePath());
    // Join groups into temporary files until the rest can be open at once.
    while (inputs.size() > max_open) {
      std::vector<Input> next;
      for (std::size_t first = 0; first < inputs.size(); first += max_open) {
        procedure_.Checkpoint();
        const std::size_t last = std::min(inputs.size(), first + max_open);
        std::vector<Input> group(std::make_move_iterator(inputs.begin() + first),
                                 std::make_move_iterator(inputs.begin() + last));
        QString temporary;
        OutputWriter partial(tuning_.flush_size);
        if (!procedure_.Step(198, [&] {
              partial.Open(temporaries.Create(temporary));
            })) {
          return false;
        }
        const std::int64_t rows = Merge(group, partial, nullptr);
        if (rows < 0 || !procedure_.Step(200, [&] { partial.Close(); })) return false;
        // A group that has ended pads with its members' cells joined as its rows join them.
        std::string pad;
        for (std::size_t k = first; k < last; ++k) {
          if (k > first) pad += separator_;
          pad += group[k - first].pad;
        }
        if (rows > 0) {
          next.push_back(Input{temporary, SniffedEncoding{Encoding::kAnsi, 0}, FileHandle(),
                               FieldLayout(), pad, true});
        }
      }
      inputs = std::move(next);
    }
    const std::int64_t rows = Merge(inputs, output, &target_);
    if (rows < 0) return false;
    return procedure_.Step(200, [&] { output.Close(); });
  } catch (const Cancelled&) {
    output.CloseQuietly();
    throw;
  }
}

std::int64_t HorizontalJoin::Merge(std::vector<Input>& inputs, OutputWriter& output,
                                   OutputTarget* target) {
  const bool final = target != nullptr;
  // The read buffers together stay near the size of a core's cache: a row takes a little from
  // every buffer, and many large buffers would make each of those visits a trip to memory.
  const std::size_t buffer_size =
      tuning_.read_chunk > 0
          ? tuning_.read_chunk
          : std::clamp<std::size_t>(
                (std::size_t{2} << 20) / std::max<std::size_t>(inputs.size(), 1),
                std::size_t{4} << 10, std::size_t{1} << 20);
  std::vector<LineReader> readers;
  readers.reserve(inputs.size());
  std::vector<QString> names;  // beside each reader, for the notes
  std::vector<char> framed;     // beside each reader: a temporary file, not an entry
  std::vector<std::string> pads;
  std::vector<FieldLayout> layouts;  // of files that pad their short records
  for (Input& input : inputs) {
    procedure_.Step(156, [&] {
      if (!input.file.IsOpen()) input.file = FileHandle::Open(input.path, FileHandle::Mode::kRead);
      readers.emplace_back(std::move(input.file), input.sniffed.encoding,
                           input.start >= 0 ? input.start : input.sniffed.mark_size,
                           form_,
                           LineReader::Options{true, buffer_size,
                                               options_.records && !input.framed, input.framed,
                                               input.sniffed.cr_lines});
      names.push_back(input.path);
      framed.push_back(input.framed ? 1 : 0);
      pads.push_back(std::move(input.pad));
      layouts.push_back(options_.pad && !input.framed ? input.layout : FieldLayout());
    });
  }
  inputs.clear();
  // With padding a file that has ended keeps its place in every row.
  std::vector<char> ended(readers.size(), 0);

  const QString output_name = final ? FileNameOfPath(target->path()) : QString();
  std::string& row = output.buffer();
  // The result is created with its first row (or when a long first row must be written away);
  // a UTF-16 result starts with its mark.
  auto open_result = [&] {
    if (!output.IsOpen()) output.Open(*target);
  };
  // A UTF-16 result starts with its mark; it is written only if a row follows.
  if (final && form_ == OutputForm::kUtf16LE) row.assign("\xFF\xFE", 2);
  if (final && form_ == OutputForm::kUtf8 && options_.bom) row.assign("\xEF\xBB\xBF", 3);
  // Where the header of the current row's current frame sits in the buffer (temporary files).
  std::size_t frame_at = 0;
  // A failure to write the output met while a cell is read ends the join, not just that file.
  std::exception_ptr output_failure;
  // The record whose fields are being counted for padding, and how far.
  FieldCounter* counting = nullptr;
  std::size_t counted_to = 0;
  for (LineReader& reader : readers) {
    // A long cell is written away as it is read, passing checkpoints on the way.
    reader.SetSpill(output.flush_size(), [&] {
      if (pacer_.Due()) procedure_.Checkpoint();
      if (counting != nullptr) counting->Feed(row.data() + counted_to, row.size() - counted_to);
      if (final) {
        open_result();
        output.Flush();
      } else {
        // The row goes on in a new frame after what is written away.
        LineReader::CloseFrame(row, frame_at, false);
        output.Flush();
        frame_at = row.size();
        row.append(LineReader::kFrameHeaderSize, '\0');
      }
      counted_to = row.size();
    });
  }
  std::int64_t rows = 0;
  for (;;) {
    const std::size_t row_start = row.size();
    if (!final) {
      frame_at = row_start;
      row.append(LineReader::kFrameHeaderSize, '\0');
    }
    bool any_cell = false;
    bool any_line = false;
    std::size_t kept = 0;
    for (std::size_t r = 0; r < readers.size(); ++r) {
      auto pad_cell = [&] {
        if (any_cell) row += separator_;
        row += pads[r];
        any_cell = true;
        ended[r] = 1;
        ++kept;
      };
      if (ended[r]) {
        pad_cell();
        continue;
      }
      bool has_line = false;
      const std::int64_t cell_start = output.size();
      const bool had_cell = any_cell;
      // A file that fails while it is read is reported once and ends there: its separator and
      // what it gave of the cell are taken back (even from the file, when a long cell was
      // already written away; not from a stream).
      const bool read = procedure_.Step(156, [&] {
        has_line = readers[r].HasLine();
        if (!has_line) return;
        if (any_cell) row += separator_;
        any_cell = true;
        try {
          // A short record is filled up to its file's width; its fields are counted as it goes,
          // since a long one is written away while it is read.
          std::optional<FieldCounter> counter;
          if (layouts[r].fields > 1) {
            counter.emplace(layouts[r].delimiter, form_);
            counting = &*counter;
            counted_to = row.size();
          }
          readers[r].AppendLine(row);
          if (counter) {
            counter->Feed(row.data() + counted_to, row.size() - counted_to);
            counting = nullptr;
            PadShortRecord(row, counter->fields(), layouts[r], form_);
          }
        } catch (const OutputFailure&) {
          counting = nullptr;
          output_failure = std::current_exception();
        } catch (const StepFailure&) {
          counting = nullptr;
          // A temporary file's frames already written stay as they are.
          const std::int64_t frame_start =
              output.size() - static_cast<std::int64_t>(row.size() - frame_at);
          if ((final || cell_start >= frame_start) && output.TruncateTo(cell_start)) {
            any_cell = had_cell;
          }
          throw;
        }
      });
      if (output_failure) {
        procedure_.Step(200, [&] { std::rethrow_exception(output_failure); });
        return -1;
      }
      if (!read && !framed[r]) NoteUnread(names[r]);
      if (read && has_line) {
        any_line = true;
        if (kept != r) {
          readers[kept] = std::move(readers[r]);
          names[kept] = std::move(names[r]);
          framed[kept] = framed[r];
          pads[kept] = std::move(pads[r]);
          layouts[kept] = layouts[r];
        }
        ++kept;
        continue;
      }
      if (read && readers[r].UnclosedQuote() && notes_ != nullptr && final) {
        notes_->unclosed_quote.append(names[r]);
      }
      if (options_.pad) pad_cell();
    }
    readers.erase(readers.begin() + static_cast<std::ptrdiff_t>(kept), readers.end());
    if (!any_line) {
      row.resize(row_start);
      break;
    }
    if (final) {
      row += line_end_;
    } else {
      LineReader::CloseFrame(row, frame_at, true);
    }
    if (final && rows == 0 && !procedure_.Step(198, open_result)) return -1;
    if (final && rows % kCaptionEvery == 0) {
      sink_.SetProgressText(ProcessingCaption(rows, output_name));
    }
    ++rows;
    // The clock is read every 256 rows, or at each write when rows are long.
    const bool flushing = row.size() >= output.flush_size();
    if (output.IsOpen() && !procedure_.Step(200, [&] { output.MaybeFlush(); })) return -1;
    if (((rows & 255) == 0 || flushing) && pacer_.Due()) {
      procedure_.Checkpoint();
      RefreshSeparator();
    }
  }
  return rows;
}

}  // namespace calvenor

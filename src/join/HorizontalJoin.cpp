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
#include <memory>

#include "base/Failures.h"
#include "base/NativePath.h"
#include "base/SystemCalls.h"
#include "fs/Paths.h"
#include "join/FirstRecord.h"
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

// Temporary files of a grouped join, gone when the join ends however it ends: unnamed where the
// file system allows, else named and removed here (or by a later run, after a kill).
class TemporaryFiles {
 public:
  explicit TemporaryFiles(const QString& folder) : folder_(folder) {}
  TemporaryFiles(const TemporaryFiles&) = delete;
  TemporaryFiles& operator=(const TemporaryFiles&) = delete;
  ~TemporaryFiles() {
    files_.clear();
    if (folder_fd_ >= 0) ::close(folder_fd_);
  }

  // A new temporary file, open for writing; `unnamed` false when it must outlive its
  // descriptors. Failures name what the file holds, `shown`.
  TemporaryFile& Create(bool unnamed, const QString& shown) {
    // The folder is opened, and cleared of what killed runs left there, only when a join needs
    // groups.
    if (folder_fd_ < 0) {
      folder_fd_ =
          Sys().open(NativePath(folder_).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
      if (folder_fd_ >= 0) RemoveLeftoverTemporaries(folder_fd_);
    }
    if (folder_fd_ < 0) {
      throw OutputFailure(QStringLiteral("Cannot create a temporary file in ") + folder_ +
                          QStringLiteral(": ") + ErrnoText(errno));
    }
    files_.push_back(std::make_unique<TemporaryFile>(TemporaryFile::Create(
        folder_fd_, QStringLiteral("joined"), unnamed,
        QStringLiteral("Cannot create a temporary file in ") + folder_ +
            QStringLiteral(" for"),
        shown)));
    return *files_.back();
  }

 private:
  QString folder_;
  int folder_fd_ = -1;
  std::vector<std::unique_ptr<TemporaryFile>> files_;
};

// How many files a group of a grouped join takes so that the groups' temporary files, all kept
// open, fit beside the members of the group being joined; 0 when no such size exists.
std::size_t GroupSizeKeepingOpen(std::size_t inputs, std::size_t max_open) {
  for (std::size_t size = max_open; size >= 2; --size) {
    const std::size_t groups = (inputs + size - 1) / size;
    // Each group's file holds a descriptor, and the one being written a second.
    if (size + groups + 1 <= max_open) return size;
  }
  return 0;
}

// What messages call a group's rows: its first and its last file.
QString GroupName(const QString& first, const QString& last) {
  return first == last ? first : first + QStringLiteral(" to ") + last;
}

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
      SniffedFile opened = OpenTextFile(path);
      text_files_.SetFileClass(ClassOf(opened.sniffed.encoding));
      Input input{path, opened.sniffed, FileHandle(), FieldLayout(), std::string(), false, path,
                  path, nullptr};
      if (options_.pad) {
        input.layout = ReadFirstRecord(opened.file, opened.sniffed, options_.records, true).layout;
      }
      // A stream cannot be opened again, so it stays open whatever the count.
      if (inputs.size() < max_open || !opened.file.seekable()) {
        input.file = std::move(opened.file);
      }
      inputs.push_back(std::move(input));
    });
    if (!open_ok) NoteUnread(path);
  }

  files_read_ = static_cast<int>(inputs.size());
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
    TemporaryFiles temporaries(target_.is_stream() ? QDir::tempPath() : target_.folder());
    // Join groups into temporary files until the rest can be open at once. Where the groups'
    // files fit beside the largest group, they stay open (and unnamed); else they are closed
    // between the rounds and reopened by name.
    while (inputs.size() > max_open) {
      std::size_t group_size = GroupSizeKeepingOpen(inputs.size(), max_open);
      const bool keep_open = group_size > 0;
      if (!keep_open) group_size = max_open;
      // Files left open from the first reading beyond the first group would crowd out the
      // groups' files; they are opened again when their group comes (a stream stays open).
      for (std::size_t k = group_size; k < inputs.size(); ++k) {
        if (inputs[k].file.IsOpen() && inputs[k].file.seekable()) inputs[k].file = FileHandle();
      }
      std::vector<Input> next;
      for (std::size_t first = 0; first < inputs.size(); first += group_size) {
        procedure_.Checkpoint();
        const std::size_t last = std::min(inputs.size(), first + group_size);
        // A group that has ended pads with its members' cells joined as its rows join them;
        // built before the members are handed to the merge.
        std::string pad;
        for (std::size_t k = first; k < last; ++k) {
          if (k > first) pad += separator_;
          pad += inputs[k].pad;
        }
        Input joined{QString(), SniffedEncoding{Encoding::kAnsi, 0}, FileHandle(), FieldLayout(),
                     std::move(pad), true, inputs[first].first_name, inputs[last - 1].last_name,
                     nullptr};
        const QString shown = GroupName(joined.first_name, joined.last_name);
        std::vector<Input> group(std::make_move_iterator(inputs.begin() + first),
                                 std::make_move_iterator(inputs.begin() + last));
        OutputWriter partial(tuning_.flush_size);
        TemporaryFile* temporary = nullptr;
        if (!procedure_.Step(198, [&] {
              temporary = &temporaries.Create(keep_open, shown);
              partial.Open(std::move(temporary->file()));
            })) {
          return false;
        }
        const std::int64_t rows = Merge(group, partial, nullptr);
        if (rows < 0 || !procedure_.Step(200, [&] { partial.Close(); })) return false;
        if (rows > 0) {
          joined.temporary = temporary;
          next.push_back(std::move(joined));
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

void HorizontalJoin::OpenInput(Input& input) {
  if (input.file.IsOpen()) return;
  input.file = input.temporary != nullptr
                   ? input.temporary->OpenForReading(GroupName(input.first_name, input.last_name))
                   : FileHandle::Open(input.path, FileHandle::Mode::kRead);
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
  for (Input& input : inputs) {
    procedure_.Step(156, [&] {
      OpenInput(input);
      readers.emplace_back(std::move(input.file), input.sniffed.encoding, input.sniffed.mark_size,
                           form_,
                           LineReader::Options{true, buffer_size,
                                               options_.records && !input.framed, input.framed});
      names.push_back(input.path);
      framed.push_back(input.framed ? 1 : 0);
      pads.push_back(std::move(input.pad));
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
  for (LineReader& reader : readers) {
    // A long cell is written away as it is read, passing checkpoints on the way.
    reader.SetSpill(output.flush_size(), [&] {
      if (pacer_.Due()) procedure_.Checkpoint();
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
          readers[r].AppendLine(row);
        } catch (const OutputFailure&) {
          output_failure = std::current_exception();
        } catch (const StepFailure&) {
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

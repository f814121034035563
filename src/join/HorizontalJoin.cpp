#include "join/HorizontalJoin.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

#include "base/Failures.h"
#include "base/NativePath.h"
#include "base/OpenFileLimit.h"
#include "fs/Paths.h"
#include "fs/TemporaryFile.h"
#include "join/ByteCopy.h"
#include "join/FirstRecord.h"
#include "join/JoinProgress.h"
#include "join/ShortRecords.h"
#include "join/SkipLines.h"

namespace calvenor {

namespace {

constexpr std::int64_t kCaptionEvery = 1000;

}  // namespace

// Temporary files of a grouped join, gone when the join ends however it ends: unnamed where the
// file system allows, else named and removed here (or by a later run, after a kill).
class TemporaryFiles {
 public:
  explicit TemporaryFiles(const QString& folder) : folder_(folder) {}
  TemporaryFiles(const TemporaryFiles&) = delete;
  TemporaryFiles& operator=(const TemporaryFiles&) = delete;
  ~TemporaryFiles() {
    files_.clear();
    if (folder_fd_ >= 0) CloseFolderDescriptor(folder_fd_);
  }

  // A new temporary file, open for writing; `unnamed` false when it must outlive its
  // descriptors. Failures name what the file holds, `shown`.
  TemporaryFile& Create(bool unnamed, const QString& shown) {
    // The folder is opened, and cleared of what killed runs left there, only when a join needs
    // groups.
    if (folder_fd_ < 0) {
      folder_fd_ = OpenFolderDescriptor(folder_);
      if (folder_fd_ >= 0) RemoveLeftoverTemporaries(folder_fd_);
    }
    if (folder_fd_ < 0) {
      throw OutputFailure(QStringLiteral("Cannot create a temporary file in ") + folder_ +
                          QStringLiteral(": ") + ErrnoText(errno));
    }
    files_.push_back(std::make_unique<TemporaryFile>(TemporaryFile::Create(
        folder_fd_, QStringLiteral("joined"), unnamed,
        QStringLiteral("Cannot create a temporary file in ") + folder_ + QStringLiteral(" for"),
        shown)));
    return *files_.back();
  }

 private:
  QString folder_;
  int folder_fd_ = -1;
  std::vector<std::unique_ptr<TemporaryFile>> files_;
};

namespace {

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

std::size_t HorizontalJoin::MaxOpenInputs() {
  const std::optional<std::size_t> limit = OpenFileLimit();
  if (!limit) return 4096;
  const std::size_t open = OpenDescriptors();
  const std::size_t soft = *limit;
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
  separator_in_block_ = separator_.size() <= sizeof separator_block_;
  if (separator_in_block_) std::memcpy(separator_block_, separator_.data(), separator_.size());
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
      Input input{path,  opened.sniffed, FileHandle(), FieldLayout(), std::string(),
                  false, path,           path,         nullptr};
      if (options_.skip_lines > 0) {
        input.start = OffsetAfterLines(opened.file, opened.sniffed, opened.sniffed.mark_size,
                                       options_.skip_lines, options_.records);
      }
      if (options_.pad) {
        input.layout =
            ReadFirstRecord(opened.file, opened.sniffed, options_.records, input.start, true)
                .layout;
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
  std::memcpy(line_end_block_, line_end_.data(),
              std::min(line_end_.size(), sizeof line_end_block_));
  separator_.clear();
  RefreshSeparator();
  for (Input& input : inputs) {
    input.pad =
        EncodeText(QString(input.layout.fields - 1, QLatin1Char(input.layout.delimiter)), form_);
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
      if (!JoinGroups(inputs, max_open, temporaries)) return false;
    }
    const std::int64_t rows = Merge(inputs, output, &target_);
    if (rows < 0) return false;
    return procedure_.Step(200, [&] { output.Close(); });
  } catch (const Stop&) {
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

// Room kept beyond what a cell may hold: the separator's and line end's blocks and the tail of
// the last 16-byte block of a copy.
constexpr std::size_t kCellSlack = 64;

// What `ended` says of a reader.
enum : char {
  kReading = 0,
  kPadding = 1,  // the reader has ended and gives its pad
  kLeaving = 2,  // the reader has ended and leaves after this row
  // The reader is still reading, with --pad, and its short records are filled up to its width:
  // its cells are taken the general way, their fields counted as they are read.
  kCounting = 3,
};

struct HorizontalJoin::Merger {
  Merger(OutputWriter& into, OutputTarget* result)
      : output(into), target(result), final(result != nullptr), row(into.buffer()) {}

  // The result is created with its first row (or when a long first row must be written away).
  void OpenResult() {
    if (!output.IsOpen()) output.Open(*target);
  }
  // Makes room for `count` bytes at `out`, the end of what the row has so far; returns where
  // `out` is now.
  char* Room(char* out, std::size_t count) {
    if (static_cast<std::size_t>(row.data() + row.capacity() - out) >= count) return out;
    row.SetEnd(out);
    row.reserve(std::max(row.capacity() * 2, row.size() + count));
    return row.end();
  }

  OutputWriter& output;
  OutputTarget* target;
  const bool final;
  ByteBuffer& row;
  // Side by side, one entry a reader.
  std::vector<LineReader> readers;
  std::vector<QString> names;  // for the notes
  std::vector<char> framed;    // a temporary file of a grouped join, not an entry
  std::vector<std::string> pads;
  std::vector<FieldLayout> layouts;  // of files that fill their short records (kCounting)
  std::vector<char> ended;  // with padding a file that has ended keeps its place in every row
  // Where the header of the current row's current frame sits in the buffer (temporary files).
  std::size_t frame_at = 0;
  // A failure to write the output met while a cell is read ends the join, not just that file.
  std::exception_ptr output_failure;
  // The record whose fields are being counted for padding, and how far.
  FieldCounter* counting = nullptr;
  std::size_t counted_to = 0;
  QString output_name;
  // The row being built.
  std::size_t row_start = 0;
  std::size_t taken = 0;  // readers whose cells are in place
  bool any_cell = false;
  bool any_line = false;
  bool dropped = false;
};

void HorizontalJoin::OpenReaders(std::vector<Input>& inputs, Merger& m) {
  // The read buffers together stay near the size of a core's cache: a row takes a little from
  // every buffer, and many large buffers would make each of those visits a trip to memory.
  const std::size_t buffer_size =
      tuning_.read_chunk > 0 ? tuning_.read_chunk
                             : std::clamp<std::size_t>(
                                   (std::size_t{2} << 20) / std::max<std::size_t>(inputs.size(), 1),
                                   std::size_t{4} << 10, std::size_t{1} << 20);
  m.readers.reserve(inputs.size());
  for (Input& input : inputs) {
    procedure_.Step(156, [&] {
      OpenInput(input);
      m.readers.emplace_back(
          std::move(input.file), input.sniffed.encoding,
          input.start >= 0 ? input.start : input.sniffed.mark_size, form_,
          LineReader::Options{true, buffer_size, options_.records && !input.framed, input.framed,
                              input.sniffed.cr_lines});
      m.names.push_back(input.path);
      m.framed.push_back(input.framed ? 1 : 0);
      m.pads.push_back(std::move(input.pad));
      m.layouts.push_back(input.layout);
      const bool counting = options_.pad && !input.framed && input.layout.fields > 1;
      m.ended.push_back(counting ? kCounting : kReading);
    });
  }
  inputs.clear();
}

void HorizontalJoin::SetSpills(Merger& m) {
  for (LineReader& reader : m.readers) {
    // A long cell is written away as it is read, passing checkpoints on the way.
    reader.SetSpill(m.output.flush_size(), [this, &m] {
      if (pacer_.Due()) procedure_.Checkpoint();
      if (m.counting != nullptr) {
        m.counting->Feed(m.row.data() + m.counted_to, m.row.size() - m.counted_to);
      }
      if (m.final) {
        m.OpenResult();
        m.output.Flush();
      } else {
        // The row goes on in a new frame after what is written away.
        LineReader::CloseFrame(m.row, m.frame_at, false);
        m.output.Flush();
        m.frame_at = m.row.size();
        m.row.append(LineReader::kFrameHeaderSize, '\0');
      }
      m.counted_to = m.row.size();
    });
  }
}

void HorizontalJoin::AppendPad(Merger& m, std::size_t r) {
  if (m.any_cell) m.row += separator_;
  m.row += m.pads[r];
  m.any_cell = true;
  m.ended[r] = kPadding;
}

void HorizontalJoin::EndReader(Merger& m, std::size_t r) {
  if (options_.pad) {
    AppendPad(m, r);
  } else {
    m.ended[r] = kLeaving;
    m.dropped = true;
  }
}

char* HorizontalJoin::TakeCell(Merger& m, std::size_t r, char* out, bool& any_cell, bool& any_line,
                               bool& slow) {
  const char* data = nullptr;
  std::size_t size = 0;
  LineReader::View view = LineReader::View::kEnd;
  if (m.ended[r] == kCounting) {
    slow = true;
    return out;
  }
  if (m.ended[r] == kReading) {
    try {
      view = m.readers[r].NextView(data, size);
    } catch (...) {
      // A file that fails while it is read is reported once and ends there.
      const std::exception_ptr failure = std::current_exception();
      procedure_.Step(156, [&] { std::rethrow_exception(failure); });
      procedure_.Enter(156);
      if (!m.framed[r]) NoteUnread(m.names[r]);
    }
    if (view == LineReader::View::kSlow) {
      slow = true;
      return out;
    }
    if (view == LineReader::View::kLine) {
      any_line = true;
    } else if (options_.pad) {
      m.ended[r] = kPadding;
    } else {
      m.ended[r] = kLeaving;
      m.dropped = true;
      return out;
    }
  }
  if (m.ended[r] == kPadding) {
    data = m.pads[r].data();
    size = m.pads[r].size();
  }
  out = m.Room(out, separator_.size() + size + kCellSlack);
  if (any_cell) {
    CopyBytes(out, separator_.data(), separator_.size());
    out += separator_.size();
  }
  CopyBytes(out, data, size);
  any_cell = true;
  return out + size;
}

bool HorizontalJoin::JoinGroups(std::vector<Input>& inputs, std::size_t max_open,
                                TemporaryFiles& temporaries) {
  // Where the groups' files fit beside the largest group, they stay open (and unnamed); else
  // they are closed between the rounds and reopened by name.
  std::size_t group_size = GroupSizeKeepingOpen(inputs.size(), max_open);
  const bool keep_open = group_size > 0;
  if (!keep_open) group_size = max_open;
  // Files left open from the first reading beyond the first group would crowd out the groups'
  // files; they are opened again when their group comes (a stream stays open).
  for (std::size_t k = group_size; k < inputs.size(); ++k) {
    if (inputs[k].file.IsOpen() && inputs[k].file.seekable()) inputs[k].file = FileHandle();
  }
  std::vector<Input> next;
  for (std::size_t first = 0; first < inputs.size(); first += group_size) {
    procedure_.Checkpoint();
    const std::size_t last = std::min(inputs.size(), first + group_size);
    // A group that has ended pads with its members' cells joined as its rows join them; built
    // before the members are handed to the merge.
    std::string pad;
    for (std::size_t k = first; k < last; ++k) {
      if (k > first) pad += separator_;
      pad += inputs[k].pad;
    }
    Input joined{QString(),
                 SniffedEncoding{Encoding::kAnsi, 0},
                 FileHandle(),
                 FieldLayout(),
                 std::move(pad),
                 true,
                 inputs[first].first_name,
                 inputs[last - 1].last_name,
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
  return true;
}

std::size_t HorizontalJoin::CellRoom(const Merger& m) const {
  // The most a reader's buffer holds, or a line end or a frame's header, whichever is largest.
  std::size_t room = line_end_.size() + LineReader::kFrameHeaderSize;
  for (const LineReader& reader : m.readers) room = std::max(room, reader.capacity());
  return room + separator_.size() + kCellSlack;
}

std::int64_t HorizontalJoin::WriteFastRows(Merger& m, std::int64_t most) {
  // Everything the loop reads is held in locals: the bytes it stores could otherwise alias any
  // member and force it to be read again after every cell.
  const std::size_t count = m.readers.size();
  LineReader* const readers = m.readers.data();
  const char* const ended = m.ended.data();
  const bool final = m.final;
  const std::size_t separator_size = separator_.size();
  const bool separator_in_block = separator_in_block_;
  char separator[sizeof separator_block_];
  std::memcpy(separator, separator_block_, sizeof separator);
  const std::size_t line_end_size = line_end_.size();
  const std::size_t flush_size = m.output.flush_size();
  const std::size_t cell_room = CellRoom(m);
  char* out = m.row.end();
  char* limit = m.row.data() + m.row.capacity();
  auto make_room = [&] {
    if (static_cast<std::size_t>(limit - out) >= cell_room) return;
    out = m.Room(out, cell_room);
    limit = m.row.data() + m.row.capacity();
  };
  std::int64_t done = 0;
  bool any_cell = false;  // the row's first cell has no separator before it
  bool any_line = false;
  for (;;) {
    make_room();
    m.row_start = static_cast<std::size_t>(out - m.row.data());
    if (!final) {
      m.frame_at = m.row_start;
      out += LineReader::kFrameHeaderSize;
    }
    any_cell = any_line = false;
    bool slow = false;
    std::size_t r = 0;
    for (; r < count; ++r) {
      make_room();
      if (ended[r] == kReading) {
        char* const cell = out;
        if (any_cell) {
          if (separator_in_block) {
            std::memcpy(out, separator, sizeof separator);
          } else {
            CopyBytes(out, separator_.data(), separator_size);
          }
          out += separator_size;
        }
        if (char* const end = readers[r].CopyLine(out)) {
          out = end;
          any_cell = any_line = true;
          continue;
        }
        out = cell;  // what was put down for this reader is taken back
      }
      // The cell at a buffer's end, the end of a file, a pad or a line read the general way.
      out = TakeCell(m, r, out, any_cell, any_line, slow);
      limit = m.row.data() + m.row.capacity();
      if (slow) break;
    }
    // The row stays open when the general way must go on with it or end it, or when its end is
    // due for a write (`flush_size` counts its line end).
    const std::size_t row_end =
        static_cast<std::size_t>(out - m.row.data()) + (final ? line_end_size : 0);
    if (r < count || done == most || m.dropped || !any_line || row_end >= flush_size) {
      m.taken = r;
      break;
    }
    if (final) {
      std::memcpy(out, line_end_block_, sizeof line_end_block_);
      out += line_end_size;
    } else {
      m.row.SetEnd(out);
      LineReader::CloseFrame(m.row, m.frame_at, true);
    }
    ++done;
  }
  m.any_cell = any_cell;
  m.any_line = any_line;
  m.row.SetEnd(out);
  return done;
}

bool HorizontalJoin::ReadCell(Merger& m, std::size_t r) {
  if (m.ended[r] != kReading && m.ended[r] != kCounting) {
    AppendPad(m, r);
    return true;
  }
  bool has_line = false;
  const std::int64_t cell_start = m.output.size();
  const bool had_cell = m.any_cell;
  // A file that fails while it is read is reported once and ends there: its separator and what
  // it gave of the cell are taken back (even from the file, when a long cell was already
  // written away; not from a stream).
  const bool read = procedure_.Step(156, [&] {
    has_line = m.readers[r].HasLine();
    if (!has_line) return;
    if (m.any_cell) m.row += separator_;
    m.any_cell = true;
    try {
      // A short record is filled up to its file's width; its fields are counted as it goes,
      // since a long one is written away while it is read.
      std::optional<FieldCounter> counter;
      if (m.ended[r] == kCounting) {
        counter.emplace(m.layouts[r].delimiter, form_);
        m.counting = &*counter;
        m.counted_to = m.row.size();
      }
      m.readers[r].AppendLine(m.row);
      if (counter) {
        counter->Feed(m.row.data() + m.counted_to, m.row.size() - m.counted_to);
        m.counting = nullptr;
        PadShortRecord(m.row, counter->fields(), m.layouts[r], form_);
      }
    } catch (const OutputFailure&) {
      m.counting = nullptr;
      m.output_failure = std::current_exception();
    } catch (const StepFailure&) {
      m.counting = nullptr;
      // A temporary file's frames already written stay as they are.
      const std::int64_t frame_start =
          m.output.size() - static_cast<std::int64_t>(m.row.size() - m.frame_at);
      if ((m.final || cell_start >= frame_start) && m.output.TruncateTo(cell_start)) {
        m.any_cell = had_cell;
      }
      throw;
    }
  });
  if (m.output_failure) {
    procedure_.Step(200, [&] { std::rethrow_exception(m.output_failure); });
    return false;
  }
  if (!read && !m.framed[r]) NoteUnread(m.names[r]);
  if (read && has_line) {
    m.any_line = true;
    return true;
  }
  if (read && m.readers[r].UnclosedQuote() && notes_ != nullptr && m.final) {
    notes_->unclosed_quote.append(m.names[r]);
  }
  EndReader(m, r);
  return true;
}

void HorizontalJoin::DropEndedReaders(Merger& m) {
  std::size_t kept = 0;
  for (std::size_t r = 0; r < m.readers.size(); ++r) {
    if (m.ended[r] == kLeaving) continue;
    if (kept != r) {
      m.readers[kept] = std::move(m.readers[r]);
      m.names[kept] = std::move(m.names[r]);
      m.framed[kept] = m.framed[r];
      m.pads[kept] = std::move(m.pads[r]);
      m.layouts[kept] = m.layouts[r];
      m.ended[kept] = m.ended[r];
    }
    ++kept;
  }
  m.readers.erase(m.readers.begin() + static_cast<std::ptrdiff_t>(kept), m.readers.end());
  m.names.resize(kept);
  m.framed.resize(kept);
  m.pads.resize(kept);
  m.layouts.resize(kept);
  m.ended.resize(kept);
}

bool HorizontalJoin::FinishRow(Merger& m, std::int64_t& rows) {
  if (m.final && rows == 0 && !procedure_.Step(198, [&] { m.OpenResult(); })) return false;
  if (m.final && rows % kCaptionEvery == 0) {
    sink_.SetProgressText(ProcessingCaption(rows, m.output_name));
  }
  ++rows;
  // The clock is read every 256 rows, or at each write when rows are long.
  const bool flushing = m.row.size() >= m.output.flush_size();
  if (flushing && m.output.IsOpen() && !procedure_.Step(200, [&] { m.output.Flush(); })) {
    return false;
  }
  if (((rows & 255) == 0 || flushing) && pacer_.Due()) {
    procedure_.Checkpoint();
    RefreshSeparator();
  }
  return true;
}

std::int64_t HorizontalJoin::Merge(std::vector<Input>& inputs, OutputWriter& output,
                                   OutputTarget* target) {
  Merger m(output, target);
  OpenReaders(inputs, m);
  if (m.final) m.output_name = FileNameOfPath(target->path());
  // A UTF-16 result starts with its mark (or a UTF-8 one asked for); it is written only if a
  // row follows.
  if (m.final && form_ == OutputForm::kUtf16LE) m.row.assign("\xFF\xFE", 2);
  if (m.final && form_ == OutputForm::kUtf8 && options_.bom) m.row.assign("\xEF\xBB\xBF", 3);
  SetSpills(m);
  std::int64_t rows = 0;
  for (;;) {
    procedure_.Enter(156);
    m.dropped = false;
    // Rows before the next one that shows a caption or passes a checkpoint (or the first) need
    // nothing but their cells.
    const std::int64_t next_caption = (rows + kCaptionEvery - 1) / kCaptionEvery * kCaptionEvery;
    rows += WriteFastRows(m, std::min(next_caption, rows | 255) - rows);
    for (std::size_t r = m.taken; r < m.readers.size(); ++r) {
      if (!ReadCell(m, r)) return -1;
    }
    if (m.dropped) DropEndedReaders(m);
    if (!m.any_line) {
      m.row.resize(m.row_start);
      break;
    }
    if (m.final) {
      m.row += line_end_;
    } else {
      LineReader::CloseFrame(m.row, m.frame_at, true);
    }
    if (!FinishRow(m, rows)) return -1;
  }
  return rows;
}

}  // namespace calvenor

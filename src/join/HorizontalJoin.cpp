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
#include "join/FramedRows.h"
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

HorizontalJoin::HorizontalJoin(const JoinContext& context)
    : options_(context.csv),
      notes_(context.notes),
      source_(context.source),
      sink_(context.sink),
      procedure_(context.procedure),
      text_files_(context.text_files),
      target_(context.target),
      tuning_(context.tuning),
      output_(context.tuning.flush_size),
      pacer_(context.tuning.checkpoint_interval) {}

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
  // a line whole in its buffer is copied and filled at once, any other cell is taken the general
  // way, its fields counted as they are read.
  kCounting = 3,
};

// The readers of one merge side by side and the row being built from their cells, in the
// output's buffer; both kinds of output (ResultRows, GroupRows) read their cells through it.
struct HorizontalJoin::CellReader {
  explicit CellReader(OutputWriter& into) : output(into), row(into.buffer()) {}

  // Makes room for `count` bytes at `out`, the end of what the row has so far; returns where
  // `out` is now.
  char* Room(char* out, std::size_t count) {
    if (static_cast<std::size_t>(row.data() + row.capacity() - out) >= count) return out;
    row.SetEnd(out);
    row.reserve(std::max(row.capacity() * 2, row.size() + count));
    return row.end();
  }

  OutputWriter& output;
  ByteBuffer& row;
  // Side by side, one entry a reader.
  std::vector<LineReader> readers;
  std::vector<QString> names;  // for the notes
  std::vector<char> framed;    // a temporary file of a grouped join, not an entry
  std::vector<std::string> pads;
  std::vector<FieldLayout> layouts;  // of files that fill their short records (kCounting)
  std::vector<char> ended;  // with padding a file that has ended keeps its place in every row
  // A failure to write the output met while a cell is read ends the join, not just that file.
  std::exception_ptr output_failure;
  // The record whose fields are being counted for padding, and how far.
  FieldCounter* counting = nullptr;
  std::size_t counted_to = 0;
  // The row being built.
  std::size_t row_start = 0;
  std::size_t taken = 0;  // readers whose cells are in place
  bool any_cell = false;
  bool any_line = false;
  bool dropped = false;
};

// The rows of the result: created with its first row (after the mark of a UTF-16 result, or a
// UTF-8 one asked for), each row ended by the line end, a caption every kCaptionEvery rows.
class HorizontalJoin::ResultRows {
 public:
  ResultRows(HorizontalJoin& join, OutputWriter& output)
      : join_(join), output_(output), name_(FileNameOfPath(join.target_.path())) {}

  OutputWriter& output() { return output_; }
  // What the output starts with; written only if a row follows.
  void Start(ByteBuffer& row) const {
    if (join_.form_ == OutputForm::kUtf16LE) row.assign("\xFF\xFE", 2);
    if (join_.form_ == OutputForm::kUtf8 && join_.options_.bom) row.assign("\xEF\xBB\xBF", 3);
  }
  // Begins a row at `out` in `row`; returns where its first cell goes.
  char* BeginRow(const ByteBuffer&, char* out) { return out; }
  // What EndFastRow adds after a row's cells.
  std::size_t end_size() const { return join_.line_end_.size(); }
  // Ends the row at `out`, where room is kept for a 16-byte block; returns the row's end.
  char* EndFastRow(ByteBuffer&, char* out) const {
    std::memcpy(out, join_.line_end_block_, sizeof join_.line_end_block_);
    return out + join_.line_end_.size();
  }
  void EndRow(ByteBuffer& row) const { row += join_.line_end_; }
  // Writes away the row so far, in the middle of a long cell.
  void Spill() {
    OpenResult();
    output_.Flush();
  }
  // Whether the cell of a file that failed, from byte `cell_start` of the output on, may be
  // taken back: always here (OutputWriter::TruncateTo refuses what a stream has sent).
  bool MayTakeBack(std::int64_t) const { return true; }
  // Files that end inside a quoted field are told in the notes.
  static constexpr bool kTellsNotes = true;
  // Before row `rows` (from 0) is counted: the result is created with the first, and captions
  // are shown. False when the result could not be created (reported).
  bool RowDone(std::int64_t rows) {
    if (rows == 0 && !join_.procedure_.Step(198, [&] { OpenResult(); })) return false;
    if (rows % kCaptionEvery == 0) join_.sink_.SetProgressText(ProcessingCaption(rows, name_));
    return true;
  }

 private:
  // The result is created with its first row (or when a long first row must be written away).
  // Its full buffers are written on a second thread while the rows after them are made.
  void OpenResult() {
    if (output_.IsOpen()) return;
    output_.Open(join_.target_);
    output_.WriteBehind();
  }

  HorizontalJoin& join_;
  OutputWriter& output_;
  QString name_;
};

// The rows of a group's temporary file, framed (FramedRows.h): a row that is written away while
// it is read goes on in a new frame. The same calls as ResultRows.
class HorizontalJoin::GroupRows {
 public:
  explicit GroupRows(OutputWriter& output) : output_(output) {}

  OutputWriter& output() { return output_; }
  void Start(const ByteBuffer&) const {}
  char* BeginRow(const ByteBuffer& row, char* out) {
    frame_at_ = static_cast<std::size_t>(out - row.data());
    return out + kFrameHeaderSize;
  }
  std::size_t end_size() const { return 0; }
  char* EndFastRow(ByteBuffer& row, char* out) const {
    row.SetEnd(out);
    CloseFrame(row, frame_at_, true);
    return out;
  }
  void EndRow(ByteBuffer& row) const { CloseFrame(row, frame_at_, true); }
  void Spill() {
    ByteBuffer& row = output_.buffer();
    CloseFrame(row, frame_at_, false);
    output_.Flush();
    frame_at_ = OpenFrame(row);
  }
  // Frames already written away stay as they are.
  bool MayTakeBack(std::int64_t cell_start) const {
    const std::size_t buffered = output_.buffer().size() - frame_at_;
    return cell_start >= output_.size() - static_cast<std::int64_t>(buffered);
  }
  // A grouped join reads no records (a join record by record is refused groups), so it has no
  // unclosed quote to tell.
  static constexpr bool kTellsNotes = false;
  bool RowDone(std::int64_t) const { return true; }

 private:
  OutputWriter& output_;
  // Where the header of the current row's current frame sits in the buffer.
  std::size_t frame_at_ = 0;
};

bool HorizontalJoin::Run() {
  const std::size_t max_open = MaxOpenInputs();
  std::vector<Input> inputs;
  const int n = source_.EntryCount();
  for (int i = 1; i <= n; ++i) {
    const QString path = ShowEntryProgress(i, 148, source_, sink_, procedure_);
    const bool open_ok = procedure_.Step(156, [&] {
      SniffedFile opened = OpenTextFile(path, options_.input_encoding);
      text_files_.SetFileClass(ClassOf(opened.sniffed.encoding));
      Input input{.path = path, .sniffed = opened.sniffed, .first_name = path, .last_name = path};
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

  TemporaryFiles temporaries(target_.is_stream() ? QDir::tempPath() : target_.folder());
  // Join groups into temporary files until the rest can be open at once. Where the groups'
  // files fit beside the largest group, they stay open (and unnamed); else they are closed
  // between the rounds and reopened by name.
  while (inputs.size() > max_open) {
    if (!JoinGroups(inputs, max_open, temporaries)) return false;
  }
  ResultRows result(*this, output_);
  const std::int64_t rows = Merge(inputs, result);
  if (rows < 0) return false;
  return procedure_.Step(200, [&] { output_.Close(); });
}

void HorizontalJoin::OpenReaders(std::vector<Input>& inputs, CellReader& m) {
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
      m.readers.emplace_back(std::move(input.file), input.sniffed.encoding,
                             input.start >= 0 ? input.start : input.sniffed.mark_size, form_,
                             LineReader::Options{.empty_is_one_line = true,
                                                 .buffer_size = buffer_size,
                                                 .records = options_.records && !input.framed,
                                                 .framed = input.framed,
                                                 .cr_lines = input.sniffed.cr_lines});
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

template <class Rows>
void HorizontalJoin::SetSpills(CellReader& m, Rows& rows) {
  for (LineReader& reader : m.readers) {
    // A long cell is written away as it is read, passing checkpoints on the way.
    reader.SetSpill(m.output.flush_size(), [this, &m, &rows] {
      if (pacer_.Due()) procedure_.Checkpoint();
      if (m.counting != nullptr) {
        m.counting->Feed(m.row.data() + m.counted_to, m.row.size() - m.counted_to);
      }
      rows.Spill();
      m.counted_to = m.row.size();
    });
  }
}

void HorizontalJoin::AppendPad(CellReader& m, std::size_t r) {
  if (m.any_cell) m.row += separator_;
  m.row += m.pads[r];
  m.any_cell = true;
  m.ended[r] = kPadding;
}

void HorizontalJoin::EndReader(CellReader& m, std::size_t r) {
  if (options_.pad) {
    AppendPad(m, r);
  } else {
    m.ended[r] = kLeaving;
    m.dropped = true;
  }
}

char* HorizontalJoin::TakeCell(CellReader& m, std::size_t r, char* out, bool& any_cell,
                               bool& any_line, bool& slow) {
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
    Input joined{.pad = std::move(pad),
                 .framed = true,
                 .first_name = inputs[first].first_name,
                 .last_name = inputs[last - 1].last_name};
    const QString shown = GroupName(joined.first_name, joined.last_name);
    const auto begin = inputs.begin();
    std::vector<Input> group(std::make_move_iterator(begin + static_cast<std::ptrdiff_t>(first)),
                             std::make_move_iterator(begin + static_cast<std::ptrdiff_t>(last)));
    OutputWriter partial(tuning_.flush_size);
    TemporaryFile* temporary = nullptr;
    if (!procedure_.Step(198, [&] {
          temporary = &temporaries.Create(keep_open, shown);
          partial.Open(std::move(temporary->file()));
        })) {
      return false;
    }
    GroupRows framed(partial);
    const std::int64_t rows = Merge(group, framed);
    if (rows < 0 || !procedure_.Step(200, [&] { partial.Close(); })) return false;
    if (rows > 0) {
      joined.temporary = temporary;
      next.push_back(std::move(joined));
    }
  }
  inputs = std::move(next);
  return true;
}

std::size_t HorizontalJoin::CellRoom(const CellReader& m) const {
  // The most a reader's buffer holds, or a line end or a frame's header, whichever is largest.
  std::size_t room = line_end_.size() + kFrameHeaderSize;
  for (const LineReader& reader : m.readers) room = std::max(room, reader.capacity());
  // A short record filled up to its file's width gains a delimiter for each field it lacks.
  std::size_t fields = 0;
  for (const FieldLayout& layout : m.layouts) {
    fields = std::max(fields, static_cast<std::size_t>(layout.fields));
  }
  return room + fields + separator_.size() + kCellSlack;
}

template <class Rows>
std::int64_t HorizontalJoin::WriteFastRows(CellReader& m, Rows& rows, std::int64_t most) {
  // Everything the loop reads is held in locals: the bytes it stores could otherwise alias any
  // member and force it to be read again after every cell.
  const std::size_t count = m.readers.size();
  LineReader* const readers = m.readers.data();
  const char* const ended = m.ended.data();
  const FieldLayout* const layouts = m.layouts.data();
  const std::size_t separator_size = separator_.size();
  const bool separator_in_block = separator_in_block_;
  char separator[sizeof separator_block_];
  std::memcpy(separator, separator_block_, sizeof separator);
  const std::size_t end_size = rows.end_size();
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
    out = rows.BeginRow(m.row, out);
    any_cell = any_line = false;
    bool slow = false;
    std::size_t r = 0;
    for (; r < count; ++r) {
      make_room();
      if (ended[r] == kReading || ended[r] == kCounting) {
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
          // A short record of a file that fills them is filled here, its fields counted at once.
          out = ended[r] == kReading ? end : PadCopiedRecord(out, end, layouts[r]);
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
    const std::size_t row_end = static_cast<std::size_t>(out - m.row.data()) + end_size;
    if (r < count || done == most || m.dropped || !any_line || row_end >= flush_size) {
      m.taken = r;
      break;
    }
    out = rows.EndFastRow(m.row, out);
    ++done;
  }
  m.any_cell = any_cell;
  m.any_line = any_line;
  m.row.SetEnd(out);
  return done;
}

template <class Rows>
bool HorizontalJoin::ReadCell(CellReader& m, Rows& rows, std::size_t r) {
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
      if (rows.MayTakeBack(cell_start) && m.output.TruncateTo(cell_start)) {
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
  if (read && m.readers[r].UnclosedQuote() && Rows::kTellsNotes) {
    notes_.unclosed_quote.append(m.names[r]);
  }
  EndReader(m, r);
  return true;
}

void HorizontalJoin::DropEndedReaders(CellReader& m) {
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

template <class Rows>
bool HorizontalJoin::FinishRow(CellReader& m, Rows& rows_out, std::int64_t& rows) {
  if (!rows_out.RowDone(rows)) return false;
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

template <class Rows>
std::int64_t HorizontalJoin::Merge(std::vector<Input>& inputs, Rows& rows_out) {
  CellReader m(rows_out.output());
  OpenReaders(inputs, m);
  rows_out.Start(m.row);
  SetSpills(m, rows_out);
  std::int64_t rows = 0;
  for (;;) {
    procedure_.Enter(156);
    m.dropped = false;
    // Rows before the next one that shows a caption or passes a checkpoint (or the first) need
    // nothing but their cells.
    const std::int64_t next_caption = (rows + kCaptionEvery - 1) / kCaptionEvery * kCaptionEvery;
    rows += WriteFastRows(m, rows_out, std::min(next_caption, rows | 255) - rows);
    for (std::size_t r = m.taken; r < m.readers.size(); ++r) {
      if (!ReadCell(m, rows_out, r)) return -1;
    }
    if (m.dropped) DropEndedReaders(m);
    if (!m.any_line) {
      m.row.resize(m.row_start);
      break;
    }
    rows_out.EndRow(m.row);
    if (!FinishRow(m, rows_out, rows)) return -1;
  }
  return rows;
}

}  // namespace calvenor

/*
 * Reads a file once to fill a FileCheck, and turns checks into tab-separated table rows. CheckFile
 * reads the first record for header, delimiter and field count, then streams the file in 1 MiB
 * reads: 8-bit bytes pass as they are and are tested for ASCII and UTF-8, while other encodings
 * are decoded and re-encoded as UTF-8 first. Each chunk feeds the line-end tally and a record
 * scanner whose state spans chunks.
 */
#include "join/FileCheck.h"

#include <vector>

#include "join/ClassicMac.h"
#include "join/FirstRecord.h"
#include "join/RecordScanner.h"
#include "join/TextFiles.h"
#include "join/UnionHeader.h"
#include "join/Utf8Check.h"

namespace calvenor {

namespace {

constexpr std::size_t kReadSize = std::size_t{1} << 20;

QString MarkName(Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf8Bom:
      return QStringLiteral("UTF-8 (mark)");
    case Encoding::kUtf16LE:
      return QStringLiteral("UTF-16LE (mark)");
    case Encoding::kUtf16BE:
      return QStringLiteral("UTF-16BE (mark)");
    case Encoding::kUtf32LE:
      return QStringLiteral("UTF-32LE (mark)");
    case Encoding::kUtf32BE:
      return QStringLiteral("UTF-32BE (mark)");
    case Encoding::kAnsi:
    case Encoding::kWindows1252:
    case Encoding::kLatin1:
      break;
  }
  return QString();
}

QString DelimiterName(char delimiter) {
  if (delimiter == '\t') return QStringLiteral("tab");
  return QString(QLatin1Char(delimiter));
}

// A cell of the table: tabs and line breaks would break its line, so they are shown escaped.
QString Cell(QString text) {
  // Backslashes are doubled first, so the backslashes added by the later replacements are not
  // doubled again, and a backslash followed by t stays distinct from a tab.
  text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
  text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
  return text;
}

// Text of a file for the table: UTF-8 as it is, other bytes as Windows-1252, as the platform's
// ANSI text is read.
QString AnsiText(const std::string& bytes) {
  UnitDecoder decoder(Encoding::kAnsi);
  std::u16string units;
  decoder.Decode(bytes, units);
  decoder.Finish(units);
  return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
}

QString LineEndsName(const LineEndTally& counts, bool cr_lines) {
  // Lone CRs end lines only in a classic Mac file; elsewhere they are text.
  const int kinds = (counts.crlf > 0) + (counts.lf > 0) + (counts.cr > 0 && cr_lines);
  if (kinds == 0) return QStringLiteral("none");
  if (kinds > 1) return QStringLiteral("mixed");
  if (counts.crlf > 0) return QStringLiteral("CR LF");
  if (counts.lf > 0) return QStringLiteral("LF");
  return QStringLiteral("CR");
}

// The encoding's name: its mark's, or for a file without one what its bytes are.
QString EncodingName(Encoding encoding, bool empty, bool ascii, Utf8Check& utf8) {
  QString name = MarkName(encoding);
  if (name.isEmpty()) {
    if (empty) return QStringLiteral("none (empty)");
    if (ascii) return QStringLiteral("ASCII");
    if (utf8.Finish()) return QStringLiteral("UTF-8");
    return QStringLiteral("8-bit, not UTF-8 (Windows-1252?)");
  }
  if (encoding == Encoding::kUtf8Bom && !utf8.Finish()) {
    return QStringLiteral("UTF-8 (mark), with bytes that are not UTF-8");
  }
  return name;
}

}  // namespace

FileCheck CheckFile(const QString& path) {
  SniffedFile input = OpenTextFile(path);
  FileCheck check;
  {
    // Read with the record rules, so a header whose quoted fields hold line breaks is taken whole;
    // the file's position is left where it was for the streaming below.
    const FirstRecord first = ReadFirstRecord(input.file, input.sniffed, true);
    check.empty = first.empty_file;
    check.header = first.text;
    const FieldLayout layout = SniffFieldLayout(first.text);
    check.delimiter = layout.delimiter;
    check.fields = first.empty_file ? 0 : layout.fields;
  }
  const Encoding encoding = input.sniffed.encoding;
  const bool raw = encoding == Encoding::kAnsi || encoding == Encoding::kUtf8Bom;
  // Skipping the mark keeps its bytes out of the decoder, the tallies and the ASCII and UTF-8
  // tests.
  if (input.sniffed.mark_size > 0) input.file.SkipTo(input.sniffed.mark_size);
  UnitDecoder decoder(encoding);
  UnitEncoder encoder(OutputForm::kUtf8);
  Utf8Check utf8;
  bool ascii = true;
  std::vector<char> bytes(kReadSize);
  std::u16string units;
  std::string text;
  RecordScanner scanner;
  LineEndTally counts;
  char last = '\n';  // the last byte of the text, as if before its start a line had ended
  bool record_open = false;
  // The pass whose read returns 0 still runs, so the decoder's Finish turns a sequence left
  // incomplete into U+FFFD before the break at the bottom.
  for (;;) {
    const std::size_t got = input.file.Read(bytes.data(), bytes.size());
    const char* data = bytes.data();
    std::size_t size = got;
    if (!raw) {
      units.clear();
      if (got == 0) {
        decoder.Finish(units);
      } else {
        decoder.Decode(std::string_view(bytes.data(), got), units);
      }
      text.clear();
      encoder.Encode(units.data(), units.size(), text);
      data = text.data();
      size = text.size();
    } else {
      // Only raw bytes feed the ASCII and UTF-8 tests, since decoded text is already re-encoded
      // UTF-8 here.
      utf8.Feed(reinterpret_cast<const unsigned char*>(data), size);
      for (std::size_t i = 0; i < size && ascii; ++i) {
        ascii = static_cast<unsigned char>(data[i]) < 0x80;
      }
    }
    counts.Feed(data, size);
    if (size > 0) last = data[size - 1];
    // Records: a classic Mac file's CRs end its lines.
    std::string translated;
    const char* scan = data;
    // The CR-to-LF copy is used only to find records; the tally and the last byte above still see
    // the original CRs.
    if (input.sniffed.cr_lines) {
      translated.assign(data, size);
      CrToLf(translated.data(), translated.size());
      scan = translated.data();
    }
    std::size_t at = 0;
    while (at < size) {
      // When no terminator lies in the rest of the chunk, end equals size; the scanner keeps its
      // state, so a record cut by a chunk boundary continues in the next read.
      const std::size_t end = at + scanner.FindEnd(scan + at, size - at);
      if (end == size) {
        record_open = true;
        break;
      }
      ++check.records;
      record_open = false;
      at = end + 1;
    }
    if (got == 0) break;
  }
  counts.Finish();  // a CR at the very end is a lone one
  // A last record without a terminator counts too: a, LF, b gives 2 records, as does a, LF, b, LF.
  if (record_open) ++check.records;
  const std::int64_t ends = input.sniffed.cr_lines ? counts.cr : counts.crlf + counts.lf;
  const char line_end = input.sniffed.cr_lines ? '\r' : '\n';
  // A last line without its end still counts: a, LF, b has 1 end and last byte b, so 2 lines; a,
  // LF, b, LF has 2 ends and also 2 lines.
  check.lines = ends + (!check.empty && last != line_end ? 1 : 0);
  check.line_ends = LineEndsName(counts, input.sniffed.cr_lines);
  check.encoding = EncodingName(encoding, check.empty, ascii, utf8);
  return check;
}

QString FileCheckHeaderRow() {
  return QStringLiteral("file\tencoding\tline ends\tlines\trecords\tfields\tdelimiter\theader");
}

// The header column is chosen in this order: first file, empty file, same UTF-8 text byte for
// byte, a different delimiter, else the described difference.
QString FileCheckRow(const QString& path, const FileCheck& check, const FileCheck* first) {
  QString header;
  if (first == nullptr) {
    header = QStringLiteral("first");
  } else if (check.empty) {
    header = QStringLiteral("none (empty)");
  } else if (first->header == check.header) {
    header = QStringLiteral("same");
  } else if (first->delimiter != check.delimiter) {
    header = QStringLiteral("differs: delimiter ") + DelimiterName(check.delimiter) +
             QStringLiteral(", not ") + DelimiterName(first->delimiter);
  } else {
    // The description is bytes, read as ANSI, so UTF-8 stays as it is and other bytes show as
    // Windows-1252.
    header = QStringLiteral("differs: ") +
             AnsiText(DescribeHeaderDifference(first->header, check.header));
  }
  return QStringList{Cell(path),
                     check.encoding,
                     check.line_ends,
                     QString::number(check.lines),
                     QString::number(check.records),
                     QString::number(check.fields),
                     check.empty ? QString() : DelimiterName(check.delimiter),
                     Cell(header)}
      .join(QLatin1Char('\t'));
}

}  // namespace calvenor

/*
 * Lists every CSV option once, as rows that front ends read to build their options, help, boxes
 * and settings. Flag rows point at a bool member of CsvOptions. Value rows pair a getter that
 * turns the option into text with a setter that parses text back; a setter returns false, leaving
 * the options as they were, when the text is not valid. The table is built on the first call and
 * kept for the program's run.
 */
#include "join/CsvOptionTable.h"

namespace calvenor {

namespace {

// Indexed by the SourceName enumerators cast to int, so the order here must stay kName, kPath,
// kStem.
const char* const kSourceNames[] = {"name", "path", "stem"};

QString GetSourceName(const CsvOptions& options) {
  return QString::fromLatin1(kSourceNames[static_cast<int>(options.source_name)]);
}

bool SetSourceName(CsvOptions& options, const QString& text) {
  // 3 is the length of kSourceNames. The match is exact and case-sensitive, so "Name" is rejected.
  for (int i = 0; i < 3; ++i) {
    if (text == QLatin1String(kSourceNames[i])) {
      options.source_name = static_cast<CsvOptions::SourceName>(i);
      return true;
    }
  }
  return false;
}

QString GetSourceHeader(const CsvOptions& options) { return options.source_header; }

bool SetSourceHeader(CsvOptions& options, const QString& text) {
  // Any text is taken, the empty one too, so this setter never fails.
  options.source_header = text;
  return true;
}

QString GetSkipLines(const CsvOptions& options) { return QString::number(options.skip_lines); }

bool SetSkipLines(CsvOptions& options, const QString& text) {
  bool ok = false;
  // Spaces around the number are dropped first: " 2 " sets 2, while "2x", "" and "-1" are all
  // rejected.
  const qlonglong lines = text.trimmed().toLongLong(&ok);
  if (!ok || lines < 0) return false;
  options.skip_lines = lines;
  return true;
}

QString GetInputEncoding(const CsvOptions& options) {
  // kAnsi and kUtf8Bom both give "utf-8", the name that EncodingByName turns into kAnsi.
  switch (options.input_encoding) {
    case Encoding::kWindows1252:
      return QStringLiteral("windows-1252");
    case Encoding::kLatin1:
      return QStringLiteral("latin1");
    case Encoding::kUtf16LE:
      return QStringLiteral("utf-16le");
    case Encoding::kUtf16BE:
      return QStringLiteral("utf-16be");
    case Encoding::kUtf32LE:
      return QStringLiteral("utf-32le");
    case Encoding::kUtf32BE:
      return QStringLiteral("utf-32be");
    case Encoding::kAnsi:
    case Encoding::kUtf8Bom:
      break;
  }
  return QStringLiteral("utf-8");
}

bool SetInputEncoding(CsvOptions& options, const QString& text) {
  // EncodingByName writes only on a known name, so a rejected text leaves the encoding as it was.
  return EncodingByName(text, options.input_encoding);
}

}  // namespace

const std::vector<CsvOptionRow>& CsvOptionTable() {
  // The --source-column row has both a member and a getter and setter: the flag turns the column
  // on, and its value picks name, path or stem. --source-header, --input-encoding and --skip-lines
  // have no member and are value options only.
  static const std::vector<CsvOptionRow> rows = {
      {"--header-once", "HeaderOnce", "Header once",
       "Vertical: leave out the first record (the header) of every file after the first; a "
       "header that differs is named when the join ends",
       JoinDirection::kVertical, &CsvOptions::header_once},
      {"--source-column", "SourceColumn", "Source column",
       "Vertical: start every record with the file it came from: its name (the default), its "
       "path as listed, or its stem (the name without its last extension)",
       JoinDirection::kVertical, &CsvOptions::source_column, "name|path|stem", GetSourceName,
       SetSourceName},
      {"--source-header", "SourceHeader", "Source header",
       "Vertical: the source column's header with --header-once (default: file)",
       JoinDirection::kVertical, nullptr, "TEXT", GetSourceHeader, SetSourceHeader},
      {"--input-encoding", "InputEncoding", "Input encoding",
       "Read files without a byte-order mark as NAME and convert them to UTF-8: utf-8 (the "
       "default: bytes as they are), windows-1252, latin1, utf-16le, utf-16be, utf-32le, "
       "utf-32be; a file's own mark still decides for it",
       JoinDirection::kNone, nullptr, "NAME", GetInputEncoding, SetInputEncoding},
      {"--skip-lines", "SkipLines", "Skip lines",
       "Leave out the first N lines (records, with --records) of every file before anything "
       "else",
       JoinDirection::kNone, nullptr, "N", GetSkipLines, SetSkipLines},
      {"--union", "Union", "Union of headers",
       "Vertical: the header is every column of every file's header in the order first seen; "
       "each record's fields go under their own columns, the others left empty",
       JoinDirection::kVertical, &CsvOptions::union_headers},
      {"--pad", "Pad", "Pad short files",
       "Horizontal: a file that has ended still fills its columns with empty fields, so the "
       "columns after it stay in place",
       JoinDirection::kHorizontal, &CsvOptions::pad},
      {"--records", "Records", "Quoted line breaks",
       "Line breaks inside double-quoted fields stay in their field (RFC 4180 records)",
       JoinDirection::kNone, &CsvOptions::records},
      {"--bom", "Bom", "UTF-8 mark",
       "Start a UTF-8 output with a UTF-8 byte-order mark, so that spreadsheets read accented "
       "letters right",
       JoinDirection::kNone, &CsvOptions::bom},
  };
  return rows;
}

}  // namespace calvenor

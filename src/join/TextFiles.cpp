#include "join/TextFiles.h"

#include "join/LineReader.h"

namespace calvenor {

SniffedFile OpenTextFile(const QString& path) {
  FileHandle file = FileHandle::Open(path, FileHandle::Mode::kRead);
  unsigned char mark[4] = {0, 0, 0, 0};
  const std::size_t got = file.PeekStart(reinterpret_cast<char*>(mark), sizeof mark);
  // A stream tells no size: what it gave of its first bytes is as good for the test.
  const std::int64_t size = file.seekable() ? file.size_at_open() : static_cast<std::int64_t>(got);
  const SniffedEncoding sniffed = SniffEncoding(mark, size);
  return SniffedFile{std::move(file), sniffed};
}

bool TextFiles::IsUnicodeFile(const QString& path) {
  file_is_utf8_ = false;
  const SniffedEncoding sniffed = OpenTextFile(path).sniffed;
  file_is_utf8_ = sniffed.encoding == Encoding::kUtf8Bom;
  return ClassOf(sniffed.encoding) == EncodingClass::kUnicode;
}

void TextFiles::SetFileClass(EncodingClass file_class) {
  file_is_unicode_ = file_class == EncodingClass::kUnicode;
  file_is_utf8_ = file_class == EncodingClass::kUtf8;
}

EncodingClass TextFiles::OutputClass() const {
  return file_is_unicode_ ? EncodingClass::kUnicode : EncodingClass::kAnsi;
}

QStringList TextFiles::ReadFileLines(const QString& path) {
  SniffedFile opened = OpenTextFile(path);
  SetFileClass(ClassOf(opened.sniffed.encoding));
  LineReader reader(std::move(opened.file), opened.sniffed.encoding, opened.sniffed.mark_size,
                    OutputForm::kUtf16LE, LineReader::Options{});
  QStringList lines;
  std::string bytes;
  while (reader.HasLine()) {
    bytes.clear();
    reader.AppendLine(bytes);
    lines.append(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()),
                                    static_cast<qsizetype>(bytes.size() / 2)));
  }
  return lines;
}

void TextFiles::WriteTextFSO(const QString& text, const QString& path, int index) {
  const bool create = index <= 1;
  FileHandle file =
      FileHandle::Open(path, create ? FileHandle::Mode::kCreate : FileHandle::Mode::kAppend);
  const OutputForm form = OutputFormOf(OutputClass());
  std::string bytes;
  // A UTF-16 file that starts here begins with its mark.
  if (form == OutputForm::kUtf16LE && file.Size() == 0) bytes = "\xFF\xFE";
  bytes += EncodeText(text, form);
  file.WriteAll(bytes);
  file.Close();
}

QStringList SplitLines(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  for (;;) {
    const qsizetype lf = text.indexOf(QLatin1Char('\n'), start);
    if (lf < 0) break;
    qsizetype end = lf;
    if (end > start && text[end - 1] == QLatin1Char('\r')) --end;
    lines.append(text.mid(start, end - start));
    start = lf + 1;
  }
  if (start < text.size() || lines.isEmpty()) lines.append(text.mid(start));
  return lines;
}

}  // namespace calvenor

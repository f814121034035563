// The sample-path scramble is undone by the unscramble, for any key: bytes 1 to 255 come back
// as they were, each as one character U+0001 to U+00FF in between; any text without U+0000
// comes back as it was through its UTF-8 bytes.
#include "FuzzSupport.h"
#include "commands/SampleFiles.h"

using namespace calvenor;
using namespace calvenor::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::string_view key_bytes = input.Take(input.Byte() % 16);
  const QString key =
      key_bytes.empty()
          ? QString::fromLatin1(kSampleRecordKey)
          : QString::fromUtf8(key_bytes.data(), static_cast<qsizetype>(key_bytes.size()));
  const std::string_view rest = input.Rest();

  // Byte 0 is outside the scramble's range: a path never holds it.
  QByteArray bytes(rest.data(), static_cast<qsizetype>(rest.size()));
  bytes.replace('\0', '\x01');
  const QString scrambled = ScrambleBytes(bytes, key);
  Check(scrambled.size() == bytes.size(), "one character per byte");
  for (const QChar c : scrambled) {
    Check(c.unicode() >= 1 && c.unicode() <= 255, "scrambled characters are U+0001 to U+00FF",
          Hex(scrambled));
  }
  const QByteArray back = UnscrambleBytes(scrambled, key);
  Check(back == bytes, "unscrambling gives the bytes back",
        Hex(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))) +
            "\nback: " +
            Hex(std::string_view(back.constData(), static_cast<std::size_t>(back.size()))));

  QString text = QString::fromUtf8(rest.data(), static_cast<qsizetype>(rest.size()));
  text.remove(QChar(u'\0'));
  if (text.toUtf8().size() <= kMaxScrambleLength) {
    const QString text_back = UnscrambleText(ScrambleText(text, key), key);
    Check(text_back == text, "unscrambling gives the text back",
          Hex(text) + "\nback: " + Hex(text_back));
  }
  return 0;
}

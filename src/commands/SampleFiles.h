#pragma once

#include <QByteArray>
#include <QString>

#include "base/Failures.h"
#include "base/TaskHost.h"
#include "commands/Dialogs.h"
#include "commands/Settings.h"
#include "filelist/FileList.h"

// The sample CSV files shipped in the "Samples" folder beside the executable. Which files count
// as samples is recorded once, at the first start, in the setting "Snapshot" (scrambled), so
// that files the user saves there later are never loaded as samples.
//
// `app_folder` is the folder that holds the shipped files (the window passes AppFolder()). At
// start-up the window calls RecordSampleFilesIfNeeded; the "Load Sample/Example Files" button calls
// LoadSampleFilesCommand on the UI thread.
namespace calvenor {

inline constexpr char kSampleRecordKey[] = "marigold";
inline constexpr qsizetype kMaxScrambleLength = 32767;
inline constexpr char kOpenSamplesQuestion[] =
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?";

// Scrambles bytes with a key: each byte c (1 to 255) with the key's next byte k (the key is
// reused from its start) becomes the code c + k, less 255 when above 255, held as the character
// U+0001 to U+00FF of that code. Throws StepFailure for more than kMaxScrambleLength bytes.
QString ScrambleBytes(const QByteArray& bytes, const QString& key);
// The reverse: c - k, plus 255 when below 1. A character above U+00FF counts as "?".
QByteArray UnscrambleBytes(const QString& text, const QString& key);

// A text scrambled as its UTF-8 bytes, so any path survives the round trip; the result has one
// character per byte.
QString ScrambleText(const QString& text, const QString& key);
// The text whose UTF-8 bytes were scrambled; bytes that are not valid UTF-8 become U+FFFD.
QString UnscrambleText(const QString& text, const QString& key);

// The full path of every file now in app_folder/Samples (hidden files too, no subfolders), in
// listing order, joined with "|", scrambled and stored under "Snapshot". Failures throw.
void RecordSampleFiles(const QString& app_folder, Settings& settings);

// Records the sample files when "Snapshot" is empty or not set, and again when it names no
// existing file while app_folder/Samples holds files (the program has moved).
void RecordSampleFilesIfNeeded(const QString& app_folder, Settings& settings);

// Appends every recorded sample file that still exists and is not already in `list` (exact
// text), as recorded; then asks whether to open the Samples folder and, on Yes, asks the shell
// to open it. Failures throw.
void LoadSampleFiles(const QString& app_folder, FileList& list, Settings& settings,
                     Dialogs& dialogs, Shell& shell);

// The button command: LoadSampleFiles, a failure reported with the command's location tag,
// after which the command ends (entries added before it stay).
void LoadSampleFilesCommand(const QString& app_folder, FileList& list, Settings& settings,
                            Dialogs& dialogs, Shell& shell, TaskHost& host);

}  // namespace calvenor

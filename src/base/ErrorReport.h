#pragma once

#include <QString>

namespace calvenor {

// Where an unexpected failure happened: the reporting procedure's location tag (ending in one
// space) and the number of the step that failed, with the failure's own description.
struct ErrorReport {
  QString description;
  QString location_tag;
  int step = 0;
};

// The text of the "Application Error" box, laid out character for character.
QString ErrorReportText(const ErrorReport& report);

// The text with every CR LF and every lone CR as one LF, the way a terminal or a dialog shows
// the line breaks of a message or a report.
QString PlainLineBreaks(QString text);

inline constexpr char kErrorReportTitle[] = "Application Error";

// Location tags of the procedures that report their failures.
namespace location {
inline constexpr char kFormLoad[] = "in Tabloom2021/08/31.Form1.Form_Load ";
inline constexpr char kAddFiles[] = "in Tabloom2021/08/31.Form1.PushButton1_Click ";
inline constexpr char kStartJoining[] = "in Tabloom2021/08/31.Form1.PushButton2_Click ";
inline constexpr char kHelp[] = "in Tabloom2021/08/31.Form1.PushButton3_Click ";
inline constexpr char kAddAll[] = "in Tabloom2021/08/31.Form1.PushButton4_Click ";
inline constexpr char kMoveUp[] = "in Tabloom2021/08/31.Form1.PushButton5_Click ";
inline constexpr char kClearList[] = "in Tabloom2021/08/31.Form1.PushButton6_Click ";
inline constexpr char kLoadSamples[] = "in Tabloom2021/08/31.Form1.PushButton7_Click ";
inline constexpr char kMoveDown[] = "in Tabloom2021/08/31.Form1.PushButton8_Click ";
inline constexpr char kOutputFolder[] = "in Tabloom2021/08/31.Form1.PushButton9_Click ";
inline constexpr char kJoinFilesFSO[] = "in Tabloom2021/08/31.Main.JoinFilesFSO ";
inline constexpr char kFolderWalk[] = "in DorrinTitle2021/08/31.AddFolder.GetSubDirectories2016 ";
}  // namespace location

}  // namespace calvenor

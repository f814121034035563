#pragma once

#include <QString>
#include <optional>

#include "base/TaskHost.h"
#include "commands/Dialogs.h"
#include "commands/Settings.h"

// The output folder's browse button and the rule that every change of the output folder text
// (Text2) is remembered. On the UI thread:
//   if (auto text = ChooseOutputFolder(dialogs, settings, host)) text2->setText(*text);
// and in Text2's change handler: RememberOutputFolderText(settings, text2->text());
namespace calvenor {

inline constexpr char kOutputFolderPrompt[] = "Save To This Folder";

// Opens the folder browser at its own default selection; on a choice stores it under
// "LastFolderDot" as returned and gives the text for Text2, which always ends in the separator
// ("/" stays "/"). Nothing on cancel.
std::optional<QString> ChooseOutputFolder(Dialogs& dialogs, Settings& settings, TaskHost& host);

// Stores the whole text of Text2 under "Text2".
void RememberOutputFolderText(Settings& settings, const QString& text);

}  // namespace calvenor

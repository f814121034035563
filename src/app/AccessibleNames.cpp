/*
 * Gives each main-window control listed in kTexts an accessible name, a description and, where it
 * lacks one, a tooltip. NameControls finds each control by object name, appends the control's
 * shortcut keys from ShortcutKeysOf to the description, and sets both texts. The shortcut text
 * comes from the window's shortcut table, so the descriptions follow it when it changes. It must
 * run after the window's controls exist and carry their object names, since nothing is created
 * here.
 */
#include "app/AccessibleNames.h"

#include <QGroupBox>
#include <QProgressBar>

#include "app/WindowShortcuts.h"

namespace calvenor {

namespace {

// One row of kTexts: `control` is the object name searched for under the window; `name` and
// `description` become the control's accessible texts.
struct AccessibleText {
  const char* control;
  const char* name;
  const char* description;
};

// Names follow the captions where a control has one, so that what is read matches what is seen.
constexpr AccessibleText kTexts[] = {
    {"ListView1", "Files to join",
     "The files to join, in order. Delete removes the selected file; Ctrl+Up and Ctrl+Down move "
     "it; Ctrl+Z undoes a change."},
    {"PushButton1", "Add CSV File(s)", "Choose files to add to the end of the list."},
    {"PushButton4", "Add All CSV File(s) In Folder",
     "Add every file with one extension from a folder and its subfolders."},
    {"PushButton6", "Clear List", "Remove every file from the list. Ctrl+Z brings them back."},
    {"PushButton7", "Load Sample/Example Files", "Add the sample files shipped with the program."},
    {"Frame1", "Join Direction", "How the files are joined."},
    {"Frame2", "Horizontal Options", "What separates the files' lines in a horizontal join."},
    {"Option4", "Comma Separation", "Horizontal joins: separate the lines with a comma."},
    {"Option3", "Comma-Space Separation",
     "Horizontal joins: separate the lines with a comma and a space."},
    {"Option5", "Other Separation",
     "Horizontal joins: separate the lines with the text in the box beside it."},
    {"Text1", "Other separator text",
     "Horizontal joins: the text put between the lines. Typing here chooses Other Separation."},
    {"Option2", "Horizontally join CSV files (left and right)",
     "Place the files side by side: line 1 of each file makes row 1."},
    {"Option1", "Vertically append CSV files (up and down)", "Append the files one after another."},
    {"ProgressBar1", "Progress", "How far the join has come."},
    {"PushButton2", "Start Joining", "Join the listed files into joined.csv in the output folder."},
    {"PushButton3", "Help", "Show the help message."},
    {"Frame6", "Save Results To This Folder", "Where joined.csv is written."},
    {"Text2", "Output folder", "The folder that receives joined.csv."},
    {"PushButton9", "Choose output folder", "Browse for the folder that receives joined.csv."},
    {"PushButton5", "Move Up", "Move the selected file one place up."},
    {"PushButton8", "Move Down", "Move the selected file one place down."},
};

}  // namespace

// Walks kTexts in order; a control may appear only once, since a second row would overwrite the
// first row's texts.
void NameControls(QWidget& window) {
  for (const AccessibleText& text : kTexts) {
    auto* control = window.findChild<QWidget*>(QString::fromLatin1(text.control));
    // A missing object name stops a debug build here; a release build skips that row and names the
    // rest.
    Q_ASSERT(control != nullptr);
    if (control == nullptr) continue;
    QString description = QString::fromLatin1(text.description);
    // When the control has shortcuts, the keys go in brackets at the end, so a description "Move
    // the selected file one place up." with keys "K" becomes "Move the selected file one place up.
    // (K)".
    const QString keys = ShortcutKeysOf(control->objectName());
    if (!keys.isEmpty()) description += QStringLiteral(" (%1)").arg(keys);
    // The name is set as written in the table, without keys; only the description carries them.
    control->setAccessibleName(QString::fromLatin1(text.name));
    control->setAccessibleDescription(description);
    // The list keeps its own hint; the frames' titles say enough.
    if (control->toolTip().isEmpty() && qobject_cast<QGroupBox*>(control) == nullptr &&
        qobject_cast<QProgressBar*>(control) == nullptr) {
      // The tooltip is the full description, shortcut included, and an existing tooltip is never
      // replaced, so running this twice changes no tooltip.
      control->setToolTip(description);
    }
  }
}

}  // namespace calvenor

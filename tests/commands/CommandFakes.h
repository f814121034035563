/*
 * Test versions of the window's Settings, Dialogs and Shell interfaces. Each keeps its data in
 * public fields, so a test sets answers before a call and afterwards reads back what was asked,
 * stored or opened.
 */
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <vector>

#include "base/Failures.h"
#include "commands/Dialogs.h"
#include "commands/Settings.h"
#include "support/RecordingHost.h"

// In-memory stand-ins for the window's dialogs, settings store and shell.
namespace calvenor::testing {

class MemorySettings : public Settings {
 public:
  QString Read(const QString& key, const QString& default_value) override {
    // A key that was never written gives the caller's default, as a fresh store would.
    return values.value(key, default_value);
  }
  void Write(const QString& key, const QString& value) override {
    // A listed key throws before anything is inserted, so a failed write leaves the earlier value
    // in place.
    if (failing_keys.contains(key)) throw StepFailure(QStringLiteral("store is read-only"));
    values.insert(key, value);
  }
  QMap<QString, QString> values;
  QStringList failing_keys;
};

// Answers are scripted in advance; every call is recorded.
class ScriptedDialogs : public Dialogs {
 public:
  void Message(const QString& text) override { messages.append(text); }
  bool Question(const QString& text) override {
    questions.append(text);
    // Every call gets the same scripted answer, and all calls are recorded in order.
    return question_answer;
  }
  QString InputBox(const QString& prompt, const QString& initial_text) override {
    input_prompts.append(prompt);
    input_initial_texts.append(initial_text);
    return input_answer;
  }
  OpenFilesAnswer OpenFiles(const OpenFilesRequest& request) override {
    open_requests.push_back(request);
    return open_answer;
  }
  QString BrowseForFolder(const QString& prompt, const QString& preset) override {
    browse_prompts.append(prompt);
    browse_presets.append(preset);
    return browse_answer;
  }

  bool question_answer = false;
  QString input_answer;
  OpenFilesAnswer open_answer;
  QString browse_answer;

  // One list per dialog kind, appended at each call, so tests can check both how many calls there
  // were and their exact arguments.
  QStringList messages, questions, input_prompts, input_initial_texts, browse_prompts,
      browse_presets;
  std::vector<OpenFilesRequest> open_requests;
};

class RecordingShell : public Shell {
 public:
  void OpenUrl(const QUrl& url) override { urls.append(url); }
  QList<QUrl> urls;
};

}  // namespace calvenor::testing

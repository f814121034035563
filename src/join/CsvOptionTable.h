#pragma once

#include <QString>
#include <vector>

#include "join/CsvOptions.h"
#include "join/JoinHost.h"

namespace calvenor {

// One row per CSV option, read by every front end: calvenor-join makes its options and --help
// from it, the window its boxes, tooltips and settings keys, and the completion script is
// checked against it. An option is a flag (a check box) or takes a value (a small field).
struct CsvOptionRow {
  const char* flag;                    // calvenor-join's long option, "--header-once"
  const char* key;                     // the settings key the window keeps it under
  const char* caption;                 // the window's caption for its box or field
  const char* help;                    // --help's text and the window's tooltip
  JoinDirection only_for;              // the direction it applies to; kNone: both
  bool CsvOptions::*member = nullptr;  // a flag's member; nullptr for a value option
  // A value option: its value's name in --help, its text, and how a text sets it (false when
  // the text is not a valid value).
  const char* value_name = nullptr;
  QString (*get)(const CsvOptions&) = nullptr;
  bool (*set)(CsvOptions&, const QString&) = nullptr;

  bool is_flag() const { return member != nullptr; }
};

const std::vector<CsvOptionRow>& CsvOptionTable();

}  // namespace calvenor

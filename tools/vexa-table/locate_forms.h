// vexa-table locate --forms: the dictionary window's three lookup steps over one table
// (exact beginning, folded beginning, word forms through the spelling dictionary of the
// table's headword language) and its suggestions when none finds the key.
#pragma once

#include <string>
#include <vector>

class TALPTable;

struct TFormsAnswer {
  bool Found = false;
  // How the record was found: "exact", "folded", or "FORM → HEADWORD" (UTF-8).
  std::string Rule;
  // Headwords close to the key (UTF-8) when nothing was found.
  std::vector<std::string> Suggestions;
};

// key in the table's code page encoding, already in lower case; table open.
TFormsAnswer LocateWithForms(TALPTable& table, const std::string& key, const std::string& encoding);

// Text of Windows-1250 in lower case, byte for byte (other code pages: A-Z only).
std::string LowerCaseBytes(const std::string& bytes, const std::string& encoding);

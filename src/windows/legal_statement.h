#pragma once
// The legal statement the program carries: shown line by line in a list, and saved as
// KLNLEGAL.DOC in the home folder.  No Win32 here: it is tested natively.
#include <string>
#include <vector>

extern const char Legal_Statement_Text[];

// The text's lines, split at its line ends, each cut to at most 1023 characters.
constexpr size_t MAX_LEGAL_LINE = 1023;
std::vector<std::string> Legal_Statement_Lines();

constexpr const char* LEGAL_STATEMENT_FILE = "KLNLEGAL.DOC";
enum class LegalSave { SAVED, CANNOT_CREATE, CANNOT_WRITE };
// Writes the text as the file KLNLEGAL.DOC in the folder (which ends with its separator).
LegalSave Save_Legal_Statement_File(const std::string& folder);

/*
 * Splits the command line in one pass from left to right. Ordinary text is copied to the engine's
 * part with its quotes, while each switch is recorded in the caller's structure as it is met. The
 * first error ends the pass with its text and caption filled in, and switches recorded before it
 * stay set.
 */
#include "windows/command_line.h"

#include <cctype>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Skips blanks; a double quote starts a quoted word (the quotes are not kept), else a blank
// ends the word.
std::string next_command_word(std::string_view text, size_t& at) {
  while (at < text.size() && is_blank(text[at])) at++;
  std::string word;
  if (at < text.size() && text[at] == '"') {
    at++;
    while (at < text.size() && text[at] != '"') word += text[at++];
    // An unclosed quote takes the rest of the text. Text directly after a closing quote is left
    // for the caller.
    if (at < text.size()) at++;
  } else {
    while (at < text.size() && !is_blank(text[at])) word += text[at++];
  }
  return word;
}

bool has_wildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

bool Add_Edit_File(CommandLineSwitches& s, const std::string& name, CommandLineError& error) {
  if (name.empty()) {
    error = {"Empty filename after /EDIT", "Edit File"};
    return false;
  }
  // Files beyond the limit are dropped without an error, before their names are checked for
  // wildcards.
  if (static_cast<int>(s.edit_files.size()) >= MAX_EDIT_FILES) return true;
  if (has_wildcards(name)) {
    error = {"Filename may not contain wildcards", "Edit File"};
    return false;
  }
  s.edit_files.push_back(name);
  return true;
}

bool Set_Render_File(CommandLineSwitches& s, const std::string& name, CommandLineError& error) {
  if (name.empty()) {
    error = {"Empty filename after /RENDER", "Render File"};
    return false;
  }
  // An empty name means no file was given yet, which holds because empty names are refused above.
  if (!s.render_file.empty()) {
    error = {"Only one /RENDER file may be specified", "Render File"};
    return false;
  }
  if (has_wildcards(name)) {
    error = {"Filename may not contain wildcards", "Render File"};
    return false;
  }
  s.render_file = name;
  return true;
}

std::string upper(const std::string& word) {
  std::string out;
  // The cast matters because toupper is undefined for negative char values.
  for (char c : word) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::optional<std::string> Parse_Command_Line(std::string_view text, CommandLineSwitches& s, CommandLineError& error) {
  std::string engine;
  bool in_quotes = false;
  size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    // A slash inside a word, as in a/b, stays ordinary text.
    const bool switch_start = c == '/' && !in_quotes && (at == 0 || is_blank(text[at - 1]));
    if (!switch_start) {
      if (c == '"') in_quotes = !in_quotes;
      engine += c;
      at++;
      continue;
    }
    at++;
    // The switch name runs to the next blank, so a file name must be separated from it.
    std::string word;
    while (at < text.size() && !is_blank(text[at])) word += text[at++];
    const std::string name = upper(word);
    if (name.empty()) {
      error = {"Empty command on commandline", "Commandline processing error"};
      return std::nullopt;
    }
    // Repeated switches add up here; NORESTORE is a plain flag.
    if (name == "EXIT") s.exit_count++;
    else if (name == "DEMO") s.demo_count++;
    else if (name == "DEBUG") s.debug_count++;
    else if (name == "NOEXEC") s.noexec_count++;
    else if (name == "NORESTORE" || name == "NR") s.no_restore = true;
    else if (name == "EDIT" || name == "RENDER") {
      // With nothing left to read this is empty, and the function that stores the name then
      // refuses it.
      const std::string file = next_command_word(text, at);
      const bool ok = name == "EDIT" ? Add_Edit_File(s, file, error) : Set_Render_File(s, file, error);
      if (!ok) return std::nullopt;
    } else {
      error = {"Unrecognized command '" + word + "' on commandline", "Commandline processing error"};
      return std::nullopt;
    }
    while (at < text.size() && is_blank(text[at])) at++;
  }
  // Blanks after a switch were skipped, so "a /EXIT b" leaves "a b".
  return engine;
}

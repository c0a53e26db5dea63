#include "windows/arguments.h"

#include "windows/file_types.h"

SplitArguments Split_Arguments(std::string_view text) {
  SplitArguments out;
  std::string current;
  bool started = false;
  bool in_quotes = false;
  // Stores the argument collected so far; false once the vector is full.
  auto finish = [&]() -> bool {
    started = false;
    if (current.empty()) return true;  // "" adds nothing
    if (static_cast<int>(out.arguments.size()) >= MAX_RENDER_ARGUMENTS) {
      out.dropped = true;
      return false;
    }
    out.arguments.push_back(current);
    current.clear();
    return true;
  };
  for (size_t i = 0; i < text.size(); i++) {
    const char c = text[i];
    if (c == '"') {
      if (in_quotes) {
        // A quoted argument, or one whose quotes opened inside it, ends at its closing quote.
        in_quotes = false;
        if (!finish()) return out;
      } else {
        started = true;
        in_quotes = true;
      }
      continue;
    }
    if ((c == ' ' || c == '\t') && !in_quotes) {
      if (started && !finish()) return out;
      continue;
    }
    started = true;
    current += c;
  }
  if (started) finish();
  return out;
}

ArgumentText Build_Argument_Text(const RenderRequest& r) {
  ArgumentText out;
  if (!r.one_shot) {
    if (!Path_File_Name(r.preset_ini).empty()) {
      std::string note = "Preset INI file is '" + r.preset_ini + "'";
      if (!r.preset_section.empty()) note += ", section is '" + r.preset_section + "'";
      out.notes.push_back(note + ".\n");
      out.text += "\"Include_INI=" + r.preset_ini + r.preset_section + "\" ";
    }
    if (!r.skip_scene_file && !r.scene_file.empty()) {
      out.notes.push_back("Preset source file is '" + r.scene_file + "'.\n");
      const int type = Get_File_Type(r.scene_file);
      if (type == FILE_TYPE_INI) {
        out.text += "\"Include_INI=" + r.scene_file + "\" ";
      } else {
        if (type != FILE_TYPE_SCENE)
          out.notes.push_back("Kelna for Windows doesn't recognize this file type ; assuming KLN source.\n");
        out.text += "\"Input_File_Name=" + r.scene_file + "\" ";
      }
      out.scene_added = true;
    }
  }
  if (!r.command_line.empty()) {
    if (!r.one_shot) out.notes.push_back("Rendering using command line '" + r.command_line + "'.\n");
    out.text += r.command_line;
  }
  if (!r.region.empty()) {
    const std::string bare = r.region[0] == ' ' ? r.region.substr(1) : r.region;
    // A region the user already copied into the command line is not given twice.
    if (r.command_line.find(r.region) == std::string::npos && r.command_line.find(bare) == std::string::npos) {
      if (!r.one_shot) out.notes.push_back("Selected render region is '" + bare + "'.\n");
      out.text += r.region;
      out.region_used = true;
    }
  }
  return out;
}

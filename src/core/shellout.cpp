#include "core/shellout.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/frame.h"
#include "core/frontend.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/options.h"
#include "core/user_abort.h"

// The user-abort slot reads "user about" on the status line, as it always has.
const char* const Shellout_Descriptions[MAX_SHL] = {"pre-scene",  "pre-frame",  "post-frame",
                                                    "post-scene", "user about", "fatal error"};

namespace {

ShelloutSlot* slot_record(int slot) {
  if (Options.Shellout_Slots == nullptr || slot < 0 || slot >= MAX_SHL) return nullptr;
  return &Options.Shellout_Slots[slot];
}

// A bounded writer into the expanded command line; it remembers when anything was cut.
struct CommandWriter {
  char* out;
  int capacity;
  int length = 0;
  bool overflow = false;

  void put(char c) {
    if (length + 1 < capacity) out[length++] = c;
    else overflow = true;
  }
  void put_text(const char* text) {
    for (; *text; text++) put(*text);
  }
  void put_int(int value) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", value);
    put_text(number);
  }
  void put_real(double value) {
    char number[512];  // "%f" of the largest double has 316 characters
    std::snprintf(number, sizeof number, "%f", value);
    put_text(number);
  }

  // A file name becomes one word for the shell whatever it holds.
  void put_quoted(const char* name) {
#ifdef _WIN32
    // Double quotes; a name cannot hold one.  Backslashes right before the closing quote
    // are doubled so that the program's argument reader does not take it as escaped.
    put('"');
    const size_t n = std::strlen(name);
    for (size_t i = 0; i < n; i++) put(name[i]);
    for (size_t i = n; i > 0 && name[i - 1] == '\\'; i--) put('\\');
    put('"');
#else
    // Single quotes keep everything literal; an embedded quote closes the quoting, adds
    // an escaped quote and opens it again.
    put('\'');
    for (; *name; name++) {
      if (*name == '\'') put_text("'\\''");
      else put(*name);
    }
    put('\'');
#endif
  }
};

}  // namespace

void init_shellout_slots() {
  Options.Shellout_Slots = MEM_NEW_ARRAY(ShelloutSlot, MAX_SHL, "shellout data");
}

void free_shellout_slots() {
  if (Options.Shellout_Slots != nullptr) MEM_FREE(Options.Shellout_Slots);
  Options.Shellout_Slots = nullptr;
}

void set_shellout_command(int slot, const char* value) {
  ShelloutSlot* s = slot_record(slot);
  if (s == nullptr) return;
  const size_t length = std::strlen(value);
  if (length >= sizeof s->Command_Text) {
    // Cutting a command could run a different one; keep none.
    s->Command_Text[0] = '\0';
    s->Command_Too_Long = 1;
    return;
  }
  std::memcpy(s->Command_Text, value, length + 1);
  s->Command_Too_Long = 0;
}

void set_shellout_action(int slot, const char* value) {
  ShelloutSlot* s = slot_record(slot);
  if (s == nullptr) return;
  s->Action = SHELLOUT_ACTION_IGNORE;
  s->Negate = 0;
  if (value == nullptr || value[0] == '\0') return;
  if (*value == '!' || *value == '-') {
    s->Negate = 1;
    value++;
    if (*value == '\0') return;
  }
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*value)));
  const char* found = letter != '\0' ? std::strchr(SHELLOUT_ACTION_LETTERS, letter) : nullptr;
  if (found == nullptr) {
    Warning(0, "Bad value in shellout return '%c'. Only '%s' are allowed.\n", *value, SHELLOUT_ACTION_LETTERS);
    return;
  }
  s->Action = static_cast<int>(found - SHELLOUT_ACTION_LETTERS);
}

bool Expand_Shellout_Command(const char* command, char* out, int capacity) {
  CommandWriter w{out, capacity};
  for (const char* p = command; *p; p++) {
    if (*p != '%') {
      w.put(*p);
      continue;
    }
    const char code = static_cast<char>(std::toupper(static_cast<unsigned char>(p[1])));
    if (code == '\0') break;  // a lone percent sign at the end adds nothing
    p++;
    switch (code) {
      case '%': w.put('%'); break;
      case 'H': w.put_int(Frame.screen_height); break;
      case 'W': w.put_int(Frame.screen_width); break;
      case 'N': w.put_int(Options.Frame_Number); break;
      case 'K': w.put_real(Options.Clock); break;
      case 'O': w.put_quoted(Options.Output_Frame_Name); break;
      case 'P': w.put_quoted(Options.Output_Path); break;
      case 'S': w.put_quoted(Options.Scene_Name); break;
      default: break;  // an unknown code is dropped with its letter
    }
  }
  if (capacity > 0) out[w.length] = '\0';
  return !w.overflow;
}

int Run_Shellout(int slot) {
  ShelloutSlot* s = slot_record(slot);
  if (s == nullptr) return 0;
  const char* description = Shellout_Descriptions[slot];
  if (s->Command_Text[0] == '\0' && !s->Command_Too_Long) return 0;

  Status_Info("\nPerforming %s shell-out command", description);

  // A command that does not fit is never cut (a cut command could act on the wrong
  // target): it is not run, and counts as having returned 0.
  int code = 0;
  char command_line[SHELLOUT_COMMAND_LENGTH];
  if (s->Command_Too_Long) {
    Warning(0, "The %s shell-out command is longer than %d characters; it is not run.\n", description,
            SHELLOUT_COMMAND_LENGTH - 1);
  } else if (!Expand_Shellout_Command(s->Command_Text, command_line, sizeof command_line)) {
    Warning(0, "The %s shell-out command is longer than %d characters once expanded; it is not run.\n",
            description, SHELLOUT_COMMAND_LENGTH - 1);
  } else {
    code = Win_System(command_line);
    // Waiting for the command may have ended the render; the slots are then gone.
    s = slot_record(slot);
    if (s == nullptr) return 0;
  }

  const bool triggered = s->Negate ? code == 0 : code != 0;
  if (!triggered) return 0;

  const int action = s->Action;
  if (slot <= POST_SCENE_SHL) {
    switch (action) {
      case SHELLOUT_ACTION_QUIT: Exit_Engine(0);
      case SHELLOUT_ACTION_USER_ABORT: Check_User_Abort(1); break;
      case SHELLOUT_ACTION_FATAL: Fatal_Error("Fatal error returned from shellout command.");
      default: break;
    }
  }
  return action;
}

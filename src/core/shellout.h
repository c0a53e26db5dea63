#pragma once
// Shell-out commands run at six moments of a run, with return-code actions.
enum ShelloutSlotIndex { PRE_SCENE_SHL = 0, PRE_FRAME_SHL, POST_FRAME_SHL, POST_SCENE_SHL, USER_ABORT_SHL, FATAL_SHL, MAX_SHL };

// Index into the action letters "IQUFSA".
enum ShelloutAction {
  SHELLOUT_ACTION_IGNORE = 0,
  SHELLOUT_ACTION_QUIT = 1,
  SHELLOUT_ACTION_USER_ABORT = 2,
  SHELLOUT_ACTION_FATAL = 3,
  SHELLOUT_ACTION_SKIP = 4,
  SHELLOUT_ACTION_SKIP_ALL = 5,
};

// The action letters, indexed by ShelloutAction.
constexpr const char SHELLOUT_ACTION_LETTERS[] = "IQUFSA";

// A command and its expansion hold at most SHELLOUT_COMMAND_LENGTH - 1 characters.
constexpr int SHELLOUT_COMMAND_LENGTH = 252;

struct ShelloutSlot {
  int Action;
  int Negate;
  char Command_Text[SHELLOUT_COMMAND_LENGTH];
  // The command given was longer than Command_Text holds: the slot refuses to run it.
  int Command_Too_Long;
};

// Description of each slot in the status line and in warnings.
extern const char* const Shellout_Descriptions[MAX_SHL];

void init_shellout_slots();
void free_shellout_slots();
// The command options: copies the value into the slot.  A value that does not fit is
// kept out, and the slot then warns and runs nothing.
void set_shellout_command(int slot, const char* value);
void set_shellout_action(int slot, const char* value);
int Run_Shellout(int slot);

// Expands the % codes of a command into out (capacity bytes), quoting every inserted
// file name for the platform shell.  False when the expansion does not fit.
bool Expand_Shellout_Command(const char* command, char* out, int capacity);

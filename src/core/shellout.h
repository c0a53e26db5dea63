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

constexpr int SHELLOUT_COMMAND_LENGTH = 252;

struct ShelloutSlot {
  int Action;
  int Negate;
  char Command_Text[SHELLOUT_COMMAND_LENGTH];
};

void init_shellout_slots();
void free_shellout_slots();
void set_shellout_action(int slot, const char* value);
int Run_Shellout(int slot);

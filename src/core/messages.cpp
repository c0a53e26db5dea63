/*
 * Formats the engine's texts, sends them to log files and to the front end, and turns a fatal
 * error into an orderly exit. The stream writers share one buffer: a text is formatted there,
 * written to the stream's own file and the all-text file, then passed to the console sink if that
 * stream's Console flag is set. Status and banner texts go to the front end alone. Fatal_Error
 * reports according to the active stage and ends in Exit_Engine, which releases tracked memory
 * before leaving. Stream records must be reset first, then named, opened and closed.
 */
#include "core/messages.h"

#include <cstdarg>
#include <cstring>
#include <iterator>

#include "core/frontend.h"
#include "core/hooks.h"
#include "core/memory.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/scene_error_place.h"
#include "core/shellout.h"
#include "core/user_abort.h"

StreamRecord Streams[MAX_STREAMS];
int TokenCount = 0;
int ProgressDotColumn = 10;

const char* const Default_Stream_Names[MAX_STREAMS] = {"debug.out", "fatal.out", "render.out",
                                                       "stats.out", "warning.out", "alltext.out"};

namespace {

// Overwritten by each formatting call here, so a pointer into it must not be kept or passed back
// as an argument.
char message_buffer[MESSAGE_BUFFER_SIZE];

// Ruling on re-entry: a fatal error raised while a fatal error or the exit is under way
// goes straight out with the first code.
bool in_fatal_error = false;
bool in_exit = false;
// Meaningful only while in_exit is true.
int first_exit_code = 0;

constexpr const char* stage_headers[] = {
    "\nStartup error.\n",  "\n Banner error.\n",         "\nInit error.\n",          "\nEnvironment error.\n",
    "\nCommand line error.\n", "\nFile init error.\n", nullptr,                     nullptr,
    "\nContinue trace error.\n", "\nRendering error.\n", "\nShutdown error.\n",   "\nINI file error.\n",
    "\nCleanup parse error.\n", "\nSlab building error.\n", "\nScene file parser initialization error.\n",
    nullptr, nullptr, "\nPost process error.\n",
};

void format_into_buffer(const char* format, va_list ap) {
  std::vsnprintf(message_buffer, sizeof message_buffer, format, ap);
}

// Expects the finished text in message_buffer. Fatal text is collected whether or not the stream
// has a file or a console.
void write_to(int stream, void (*sink)(const char*)) {
  if (stream == FATAL_STREAM) Collect_Scene_Error_Text(message_buffer);
  Write_Stream(stream, message_buffer);
  if (Streams[stream].Console) sink(message_buffer);
}

}  // namespace

const char* Stage_Header(int stage) {
  static char unknown[64];
  // Codes 6, 7, 15 and 16 lie inside the table but hold null, so they get the unknown text just as
  // 18 or -1 does.
  if (stage >= 0 && stage < static_cast<int>(std::size(stage_headers)) && stage_headers[stage] != nullptr) {
    return stage_headers[stage];
  }
  std::snprintf(unknown, sizeof unknown, "\nUnkown error %d.\n", stage);
  return unknown;
}

void Write_Stream(int stream, const char* text) {
  StreamRecord& s = Streams[stream];
  if (s.Stream_File != nullptr) {
    std::fputs(text, s.Stream_File);
    std::fflush(s.Stream_File);
  }
  StreamRecord& all = Streams[ALL_STREAM];
  // When both records hold the same handle the text is already in that file, and a second write
  // would double it.
  if (stream != ALL_STREAM && all.Stream_File != nullptr && all.Stream_File != s.Stream_File) {
    std::fputs(text, all.Stream_File);
    std::fflush(all.Stream_File);
  }
}

#define DEFINE_STREAM_WRITER(name, stream, sink) \
  void name(const char* format, ...) {           \
    va_list ap;                                  \
    va_start(ap, format);                        \
    format_into_buffer(format, ap);              \
    va_end(ap);                                  \
    write_to(stream, sink);                      \
  }

DEFINE_STREAM_WRITER(Debug_Info, DEBUG_STREAM, Win_Debug_Info)
DEFINE_STREAM_WRITER(Error_Info, FATAL_STREAM, Win_Fatal)
DEFINE_STREAM_WRITER(Render_Info, RENDER_STREAM, Win_Render_Info)
DEFINE_STREAM_WRITER(Statistics_Info, STATISTIC_STREAM, Win_Statistics)

void Warning(int level, const char* format, ...) {
  // A warning passes only if its level is below the language version: with version 350, level 300
  // is shown and level 350 is dropped.
  if (level >= Options.LanguageVersion) return;
  va_list ap;
  va_start(ap, format);
  format_into_buffer(format, ap);
  va_end(ap);
  write_to(WARNING_STREAM, Win_Warning);
}

void Status_Info(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  format_into_buffer(format, ap);
  va_end(ap);
  Win_Status_Info(message_buffer);
}

void Banner_Info(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  format_into_buffer(format, ap);
  va_end(ap);
  Win_Banner(message_buffer);
}

// Takes finished text and bypasses message_buffer, so percent signs print as they stand and
// nothing is cut here.
void Error_Text(const char* text) {
  Collect_Scene_Error_Text(text);
  Write_Stream(FATAL_STREAM, text);
  if (Streams[FATAL_STREAM].Console) Win_Fatal(text);
}

void Fatal_Error(const char* format, ...) {
  if (in_fatal_error || in_exit) Exit_Engine(in_exit ? first_exit_code : 1);
  in_fatal_error = true;

  // The message is formatted first: the shell-out and the header reuse the buffer.
  char message[MESSAGE_BUFFER_SIZE];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(message, sizeof message, format, ap);
  va_end(ap);

  // After a user stop the shell-out decides: any action but the fatal one exits with code 2 and
  // the message is not printed, while the fatal one falls through to the normal report and code 1.
  if (Stop_Flag) {
    if (Run_Shellout(USER_ABORT_SHL) != SHELLOUT_ACTION_FATAL) {
      Status_Info("\nUser abort.\n");
      Close_Scene_Input_Hook(1);
      Exit_Engine(2);
    }
    Error_Info("\nFatal error in User_Abort_Command.\n");
  }

  const int stage = Options.Stage;
  if (stage == STAGE_PARSING || stage == STAGE_INCLUDE_ERR) Where_Error_Hook();
  else if (stage != STAGE_FOUND_INSTEAD) Error_Info("%s", Stage_Header(stage));

  Error_Text(message);

  if (stage == STAGE_INCLUDE_ERR) {
    Error_Info("Check that the file is in a directory specifed with a +L switch\n");
    Error_Info("or 'Library_Path=' .INI item.  Standard include files are in the\n");
    Error_Info("include directory or folder. Please read your documentation carefully.\n");
  }

  Close_Scene_Input_Hook(1);
  Run_Shellout(FATAL_SHL);
  Exit_Engine(1);
}

void Exit_Engine(int code) {
  // A nested call, such as a fatal error raised inside Terminate_Render_Hook, keeps the first code
  // and does not run the hook again. That is why in_exit is set before the hook is called.
  if (in_exit) {
    code = first_exit_code;
  } else {
    in_exit = true;
    first_exit_code = code;
    Terminate_Render_Hook();
  }
  Mem_Release_All();
  Options.Engine_Initialised = 0;
  in_exit = false;
  in_fatal_error = false;
  Win_Exit(code);
}

void Init_Streams() {
  for (StreamRecord& s : Streams) {
    s.Stream_File = nullptr;
    s.Stream_Name = nullptr;
    s.Console = 1;
  }
}

void Open_Stream_Files() {
  const bool append = (Options.OptionFlags & OPT_CONTINUE_TRACE) != 0;
  // Only earlier records are searched for a shared name: if streams 2 and 5 name one file, stream
  // 2 opens it and stream 5 copies the handle.
  for (int i = 0; i < MAX_STREAMS; i++) {
    StreamRecord& s = Streams[i];
    if (s.Stream_Name == nullptr) continue;
    Refuse_Scene_Overwrite(s.Stream_Name);
    // Streams that name one file share one handle, so neither overwrites the other.
    for (int j = 0; j < i && s.Stream_File == nullptr; j++)
      if (Streams[j].Stream_Name != nullptr && std::strcmp(Streams[j].Stream_Name, s.Stream_Name) == 0)
        s.Stream_File = Streams[j].Stream_File;
    if (s.Stream_File != nullptr) continue;
    s.Stream_File = std::fopen(s.Stream_Name, append ? "a" : "w");
    if (s.Stream_File == nullptr)
      Warning(0, append ? "Couldn't append stream to file %s.\n" : "Couldn't write stream to file %s.\n",
              s.Stream_Name);
  }
}

// A shared handle is closed once, because the other records holding it are nulled before the loop
// reaches them. Names are freed as tracked blocks, so a literal must be copied before it is stored
// in Stream_Name.
void Close_Stream_Files() {
  for (StreamRecord& s : Streams) {
    if (s.Stream_File != nullptr) {
      std::fclose(s.Stream_File);
      for (StreamRecord& other : Streams)
        if (other.Stream_File == s.Stream_File && &other != &s) other.Stream_File = nullptr;
    }
    s.Stream_File = nullptr;
    if (s.Stream_Name != nullptr) MEM_FREE(s.Stream_Name);
    s.Stream_Name = nullptr;
  }
}

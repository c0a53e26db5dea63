#pragma once
// The six message streams, the language-filtered warning routine and the one fatal-error
// routine.  Every engine text goes through here.
#include <cstdio>

enum StreamIndex { DEBUG_STREAM = 0, FATAL_STREAM, RENDER_STREAM, STATISTIC_STREAM, WARNING_STREAM, ALL_STREAM, MAX_STREAMS };

struct StreamRecord {
  FILE* Stream_File;
  char* Stream_Name;  // tracked ("stream name"), or null for no file
  int Console;
};
extern StreamRecord Streams[MAX_STREAMS];

// Default file names used when a stream's file option is given a true word.
extern const char* const Default_Stream_Names[MAX_STREAMS];

// Stage codes: which part of the run is active; they choose the fatal-error header.
enum StageCode {
  STAGE_STARTUP = 0, STAGE_BANNER = 1, STAGE_INIT = 2, STAGE_ENVIRONMENT = 3, STAGE_COMMAND_LINE = 4,
  STAGE_FILE_INIT = 5, STAGE_UNUSED = 6, STAGE_PARSING = 7, STAGE_CONTINUING = 8, STAGE_RENDERING = 9,
  STAGE_SHUTDOWN = 10, STAGE_INI_FILE = 11, STAGE_CLEANUP_PARSE = 12, STAGE_SLAB_BUILDING = 13,
  STAGE_TOKEN_INIT = 14, STAGE_INCLUDE_ERR = 15, STAGE_FOUND_INSTEAD = 16, STAGE_POST_PROCESS = 17,
};

// Size of the shared formatting buffer; longer texts are cut.
constexpr int MESSAGE_BUFFER_SIZE = 1024;

// The C++ runtime of mingw-w64 formats with its own C99 printf, not the system's: the
// checks follow the same rules on every platform.
#define KLN_PRINTF(f, a) __attribute__((format(gnu_printf, f, a)))

void Debug_Info(const char* format, ...) KLN_PRINTF(1, 2);
void Error_Info(const char* format, ...) KLN_PRINTF(1, 2);
void Render_Info(const char* format, ...) KLN_PRINTF(1, 2);
void Statistics_Info(const char* format, ...) KLN_PRINTF(1, 2);
void Warning(int level, const char* format, ...) KLN_PRINTF(2, 3);
void Status_Info(const char* format, ...) KLN_PRINTF(1, 2);
void Banner_Info(const char* format, ...) KLN_PRINTF(1, 2);
void Error_Text(const char* text);
void Write_Stream(int stream, const char* text);
[[noreturn]] void Fatal_Error(const char* format, ...) KLN_PRINTF(1, 2);
[[noreturn]] void Exit_Engine(int code);

// The progress of a parse: a dot on the status line every so many tokens (or samples of a
// data library loaded while parsing), a line break past column 78.
extern int TokenCount;
extern int ProgressDotColumn;

void Init_Streams();
void Open_Stream_Files();
void Close_Stream_Files();

// The fatal-error header of a stage ("\nUnkown error %d.\n" for unknown codes).
const char* Stage_Header(int stage);

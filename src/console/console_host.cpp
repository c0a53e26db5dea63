#include "console/console_host.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/depth_limits.h"
#include "core/engine_exit.h"
#include "core/messages.h"
#include "core/options.h"
#include "render/render_main.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>

#include "core/windows_api.h"
#else
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

volatile std::sig_atomic_t stop_requested = 0;
int render_ended = 0;

bool status_on_terminal = false;
bool status_shown = false;
bool at_line_start = true;  // the last text written to standard error ended a line
// Whether the terminal understands the "erase line" sequence; a Windows console that does not
// gets the old line overwritten with spaces instead.
bool terminal_erases = true;
size_t status_length = 0;

#ifdef _WIN32
bool stderr_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

bool enable_terminal_escapes() {
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return false;
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  return SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}
#else
bool stderr_is_terminal() { return isatty(fileno(stderr)) != 0; }
bool enable_terminal_escapes() { return true; }
#endif

void erase_status_line() {
  if (terminal_erases) {
    std::fputs("\r\033[K", stderr);
  } else {
    std::fputc('\r', stderr);
    for (size_t i = 0; i < status_length; i++) std::fputc(' ', stderr);
    std::fputc('\r', stderr);
  }
}

// A message that follows a live status line starts on a clean line.
void clear_status_line() {
  if (status_shown) {
    erase_status_line();
    status_shown = false;
  }
}

void write_text(const char* text) {
  clear_status_line();
  std::fputs(text, stderr);
  std::fflush(stderr);
  if (const size_t n = std::strlen(text); n > 0) at_line_start = text[n - 1] == '\n';
}

void end_open_line() {
  if (!at_line_start) std::fputc('\n', stderr);
  at_line_start = true;
}

void console_status(const char* text) {
  const std::string line = Format_Status_Line(text);
  if (line.empty()) return;
  end_open_line();
  if (status_on_terminal) {
    erase_status_line();
    std::fputs(line.c_str(), stderr);
    status_length = line.size();
    status_shown = true;
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  std::fflush(stderr);
}

void on_stop_signal(int signal_number) {
  stop_requested = 1;
#ifdef _WIN32
  // The Windows runtime resets the handler before calling it; keep catching the signal.
  std::signal(signal_number, on_stop_signal);
#else
  (void)signal_number;
#endif
}

[[noreturn]] void console_exit(int code) { throw EngineExit{code}; }

}  // namespace

std::string Format_Status_Line(const char* text) {
  if (std::strlen(text) <= 3 || text[0] == ' ') return {};
  // Status texts carry their own line breaks for a scrolling display; one line here.
  std::string line;
  for (const char* p = text; *p; p++)
    if (*p != '\n' && *p != '\r') line += *p;
  // Progress through the frame reads better with its share done.
  int y = 0, h = 0;
  if (const size_t at = line.find("line "); at != std::string::npos &&
      std::sscanf(line.c_str() + at, "line %d of %d", &y, &h) == 2 && h > 0)
    line += " (" + std::to_string(100 * y / h) + "%)";
  return line;
}

void Request_Stop() { stop_requested = 1; }
void Clear_Stop_Request() {
  stop_requested = 0;
  render_ended = 0;
}

int Console_Test_Abort(int) {
  if (!stop_requested) return 0;
  if (render_ended) return render_ended;
  render_ended = 1;
  Exit_Engine(-1);
}

int Console_System(const char* command) {
  std::fflush(nullptr);
#ifdef _WIN32
  return std::system(command);
#else
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
#endif
}

void Console_Read_Default_Ini() {
  namespace fs = std::filesystem;
  fs::path folder;
#ifdef _WIN32
  if (const char* appdata = std::getenv("APPDATA")) folder = fs::path(appdata) / "kelna";
#else
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) folder = fs::path(xdg) / "kelna";
  else if (const char* home = std::getenv("HOME")) folder = fs::path(home) / ".config" / "kelna";
#endif
  if (!folder.empty()) {
    std::error_code ec;
    const fs::path user_ini = folder / "kelna.ini";
    if (fs::is_regular_file(user_ini, ec)) Read_INI_File(user_ini.string().c_str());
  }
  if (std::getenv("KLNINI") == nullptr) Read_INI_File("kelna.ini");
}

FrontEndCallbacks Console_Callbacks() {
  FrontEndCallbacks cb = {};
  cb.Win_Banner = write_text;
  cb.Win_Warning = write_text;
  cb.Win_Render_Info = write_text;
  cb.Win_Status_Info = console_status;
  cb.Win_Debug_Info = write_text;
  cb.Win_Fatal = write_text;
  cb.Win_Statistics = write_text;
  cb.Win_System = Console_System;
  cb.Win_Read_Default_Ini = Console_Read_Default_Ini;
  cb.Win_Test_Abort = Console_Test_Abort;
  cb.Win_Exit = console_exit;
  return cb;
}

namespace {

struct RenderRun {
  int argc;
  char** argv;
  int code;
};

// The render thread's body: the engine never returns, it leaves by its exit exception.
void run_engine(RenderRun* run) {
  run->code = 0;
  try {
    Render_Main(run->argc, run->argv);
  } catch (const EngineExit& e) {
    run->code = e.code;
  }
}

#ifdef _WIN32
unsigned __stdcall render_thread_body(void* run) {
  run_engine(static_cast<RenderRun*>(run));
  return 0;
}

bool run_on_render_thread(RenderRun* run) {
  const uintptr_t thread = _beginthreadex(nullptr, static_cast<unsigned>(RENDER_THREAD_STACK_SIZE), render_thread_body,
                                          run, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == 0) return false;
  WaitForSingleObject(reinterpret_cast<HANDLE>(thread), INFINITE);
  CloseHandle(reinterpret_cast<HANDLE>(thread));
  return true;
}
#else
void* render_thread_body(void* run) {
  run_engine(static_cast<RenderRun*>(run));
  return nullptr;
}

bool run_on_render_thread(RenderRun* run) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_t thread;
  const bool made = pthread_attr_setstacksize(&attributes, RENDER_THREAD_STACK_SIZE) == 0 &&
                    pthread_create(&thread, &attributes, render_thread_body, run) == 0;
  pthread_attr_destroy(&attributes);
  if (made) pthread_join(thread, nullptr);
  return made;
}
#endif

}  // namespace

int Run_Render(const FrontEndCallbacks& callbacks, int argc, char** argv) {
  Front_End = callbacks;
#ifdef _WIN32
  // An image written to standard output must reach it byte for byte, without CR insertion.
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  status_on_terminal = stderr_is_terminal();
  terminal_erases = !status_on_terminal || enable_terminal_escapes();
  status_shown = false;
  at_line_start = true;
  status_length = 0;
  Clear_Stop_Request();
  // The engine runs on a thread whose stack holds its deepest nesting.
  RenderRun run{argc, argv, 0};
  if (!run_on_render_thread(&run)) {
    if (Front_End.Win_Fatal != nullptr) Front_End.Win_Fatal("Cannot start the render thread: not enough memory for its stack.\n");
    run.code = 1;
  }
  clear_status_line();
  end_open_line();
  return run.code;
}

int Exit_Status_For(int engine_code) { return engine_code == -1 ? 130 : engine_code; }

// A termination request (SIGTERM, as service managers and `kill` send) stops the render
// the way Ctrl-C does, so the partial output stays continuable.
void Install_Stop_Handler() {
  std::signal(SIGINT, on_stop_signal);
  std::signal(SIGTERM, on_stop_signal);
}

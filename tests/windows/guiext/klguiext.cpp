// A GUI extension for the tests: it writes one line per hook call into a log file beside
// itself (klguiext.dll logs into klguiext.log), and uses the request callback:
// - its menu (offsets 0..5): start a render, stop it, read the state (first with a wrong
//   size), set the command line to KLGUIEXT_COMMAND_LINE and the scene to KLGUIEXT_SCENE,
//   exit, an unknown request;
// - at display start (event 3, on the render thread) it asks for a render, which must be
//   refused while one runs;
// - with KLGUIEXT_STOP_AFTER=N it asks for a stop from the render thread after N pixels;
// - with KLGUIEXT_ASSIGN_RED set it turns the red of every finished pixel full on;
// - at its end (Destroy) it asks for the state once more;
// - it takes dropped or offered files whose names end in ".ext", and runs shell-outs itself
//   (exit code 7) when KLGUIEXT_TAKE_SYSTEM is set; tool commands get " --from-extension".
// Build variants: KLGUIEXT_VERSION (interface version), KLGUIEXT_PLACEHOLDER_AUTHOR,
// KLGUIEXT_MENU_ID_OUTSIDE (a menu id 60 past the first).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "windows/gui_extension_interface.h"

#ifndef KLGUIEXT_VERSION
#define KLGUIEXT_VERSION 101
#endif

namespace {

CRITICAL_SECTION log_lock;
FILE* log_file = nullptr;
GuiExtRequestCallback request = nullptr;
int first_menu_id = 0;
long stop_after = 0;
long pixels_seen = 0;
bool assign_red = false;
bool take_system = false;
HMENU menu = nullptr;

void log_line(const char* format, ...) {
  EnterCriticalSection(&log_lock);
  if (log_file != nullptr) {
    va_list args;
    va_start(args, format);
    std::vfprintf(log_file, format, args);
    va_end(args);
    std::fputc('\n', log_file);
    std::fflush(log_file);
  }
  LeaveCriticalSection(&log_lock);
}

// Line ends shown as \n and \r, so that one call stays one log line.
void escape(const char* text, char* out, size_t size) {
  size_t n = 0;
  for (const char* p = text; p != nullptr && *p != '\0' && n + 3 < size; p++) {
    if (*p == '\n' || *p == '\r') {
      out[n++] = '\\';
      out[n++] = *p == '\n' ? 'n' : 'r';
    } else {
      out[n++] = *p;
    }
  }
  out[n] = '\0';
}

int ask(int code, FrontEndState* state) {
  const int answer = request(code, state);
  log_line("request %d -> %d", code, answer);
  return answer;
}

FrontEndState state;

void read_state() {
  state.Size = 100;
  ask(GUIEXT_GET_STATE, &state);
  state.Size = sizeof state;
  if (ask(GUIEXT_GET_STATE, &state) != GUIEXT_DONE) return;
  log_line("state home=%s settings=%s tools=%s command=%s source=%s rendering=%d last=%d extensions=%d queue=%d",
           state.HomeDirectory, state.SettingsFile, state.ToolFile, state.CommandLine, state.SourceFile,
           state.Rendering, state.LastExitCode, state.UseExtensions, state.QueueCount);
}

void set_state() {
  state.Size = sizeof state;
  if (ask(GUIEXT_GET_STATE, &state) != GUIEXT_DONE) return;
  if (const char* line = std::getenv("KLGUIEXT_COMMAND_LINE"))
    std::snprintf(state.CommandLine, sizeof state.CommandLine, "%s", line);
  if (const char* scene = std::getenv("KLGUIEXT_SCENE"))
    std::snprintf(state.SourceFile, sizeof state.SourceFile, "%s", scene);
  ask(GUIEXT_SET_STATE, &state);
}

int KLN_GUIEXT_CALL init(int32_t instance_id, int32_t size, ExchangeBlock* block) {
  request = block->RequestCallback;
  first_menu_id = block->FirstMenuId;
  log_line("init id=%d size=%d offered=%d first=%d", instance_id, size, block->InterfaceVersionOffered,
           block->FirstMenuId);
  block->Name = "Kelna logging extension";
#ifdef KLGUIEXT_PLACEHOLDER_AUTHOR
  block->Author = "Place your name here";
#else
  block->Author = "Kelna test team";
#endif
  block->AuthorEmail = "tests@kelna.invalid";
  block->DLLInterfaceVersion = KLGUIEXT_VERSION;
  std::snprintf(block->CertificationText, sizeof block->CertificationText, "%s", GUIEXT_CERTIFICATION_TEXT);
  menu = CreatePopupMenu();
  const char* items[] = {"&Render", "&Stop", "Read s&tate", "Set &command line", "E&xit", "&Unknown request"};
  for (int i = 0; i < 6; i++) AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(first_menu_id + i), items[i]);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
#ifdef KLGUIEXT_MENU_ID_OUTSIDE
  AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(first_menu_id + GUIEXT_MENU_ID_COUNT), "&Outside");
#endif
  block->hMenu = menu;
  return 1;
}

// The state is asked for once more: switched off, the front end answers 0.
void KLN_GUIEXT_CALL destroy(ExtensionRecord* record) {
  state.Size = sizeof state;
  ask(GUIEXT_GET_STATE, &state);
  log_line("destroy id=%d", record->InstanceID);
}

int KLN_GUIEXT_CALL menu_select(ExtensionRecord*, int32_t offset) {
  log_line("menu %d", offset);
  switch (offset) {
    case 0: ask(GUIEXT_START_RENDER, nullptr); break;
    case 1: ask(GUIEXT_STOP_RENDER, nullptr); break;
    case 2: read_state(); break;
    case 3: set_state(); break;
    case 4: ask(GUIEXT_EXIT, nullptr); break;
    case 5: ask(99, nullptr); break;
    default: break;
  }
  return 0;
}

const char* KLN_GUIEXT_CALL menu_tip(ExtensionRecord*, int32_t offset) {
  static char tip[64];
  std::snprintf(tip, sizeof tip, "Logging extension item %d", offset);
  return tip;
}

int KLN_GUIEXT_CALL event(ExtensionRecord*, int32_t code, int32_t argument) {
  log_line("event %d %d", code, argument);
  if (code == GUIEXT_DISPLAY_INIT) ask(GUIEXT_START_RENDER, nullptr);
  if (code == GUIEXT_RENDER_STARTS) pixels_seen = 0;
  return 0;
}

int KLN_GUIEXT_CALL display_plot(ExtensionRecord*, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t) {
  log_line("plot %d %d %d %d %d", x, y, r, g, b);
  return 0;
}

void KLN_GUIEXT_CALL display_plot_rect(ExtensionRecord*, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r,
                                       int32_t g, int32_t b, int32_t) {
  log_line("rect %d %d %d %d %d %d %d", x1, y1, x2, y2, r, g, b);
}

void KLN_GUIEXT_CALL pre_pixel(ExtensionRecord*, int32_t x, int32_t y, float*) { log_line("pre %d %d", x, y); }

void KLN_GUIEXT_CALL post_pixel(ExtensionRecord*, int32_t x, int32_t y, float* colour) {
  if (colour != nullptr) log_line("post %d %d %.3f %.3f %.3f", x, y, colour[0], colour[1], colour[2]);
  else log_line("post %d %d", x, y);
  if (stop_after > 0 && ++pixels_seen == stop_after) ask(GUIEXT_STOP_RENDER, nullptr);
}

int KLN_GUIEXT_CALL assign_pixel(ExtensionRecord*, int32_t x, int32_t y, float* colour) {
  log_line("assign %d %d %.3f %.3f %.3f", x, y, colour[0], colour[1], colour[2]);
  if (assign_red) colour[0] = 1.0f;
  return 0;
}

int KLN_GUIEXT_CALL win_system(ExtensionRecord*, const char* command, int32_t* exit_code) {
  log_line("system %s", command);
  if (!take_system) return 0;
  *exit_code = 7;
  return 1;
}

void KLN_GUIEXT_CALL buffer_message(ExtensionRecord*, int32_t kind, const char* text) {
  char shown[2048];
  escape(text, shown, sizeof shown);
  log_line("message %d %s", kind, shown);
}

void KLN_GUIEXT_CALL parse_tool_command(ExtensionRecord*, char* command) {
  log_line("tool %s", command);
  const size_t n = std::strlen(command);
  std::snprintf(command + n, GUIEXT_TOOL_COMMAND_SIZE - n, " --from-extension");
}

int KLN_GUIEXT_CALL drag_function(ExtensionRecord*, const char* file, int32_t reason) {
  log_line("drag %d %s", reason, file);
  const size_t n = std::strlen(file);
  return n > 4 && _stricmp(file + n - 4, ".ext") == 0 ? 1 : 0;
}

}  // namespace

extern "C" __declspec(dllexport) int KLN_GUIEXT_CALL KlnGuiExtensionGetPointers(int32_t size, void* area) {
  if (size < static_cast<int32_t>(sizeof(PointerBlock))) return 0;
  PointerBlock* p = static_cast<PointerBlock*>(area);
  std::memcpy(p->Signature, "!QZV", 4);
  p->InstanceID = 4711;
  p->Init = init;
  p->Destroy = destroy;
  p->MenuSelect = menu_select;
  p->MenuTip = menu_tip;
  p->Event = event;
  p->DisplayPlot = display_plot;
  p->DisplayPlotRect = display_plot_rect;
  p->WinPrePixel = pre_pixel;
  p->WinPostPixel = post_pixel;
  p->WinSystem = win_system;
  p->BufferMessage = buffer_message;
  p->ParseToolCommand = parse_tool_command;
  p->DragFunction = drag_function;
  p->AssignPixel = assign_pixel;
  return 1;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    InitializeCriticalSection(&log_lock);
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(instance, path, sizeof path);
    if (n > 4 && n < sizeof path) {
      std::strcpy(path + n - 4, ".log");
      log_file = std::fopen(path, "w");
    }
    if (const char* after = std::getenv("KLGUIEXT_STOP_AFTER")) stop_after = std::strtol(after, nullptr, 10);
    assign_red = std::getenv("KLGUIEXT_ASSIGN_RED") != nullptr;
    take_system = std::getenv("KLGUIEXT_TAKE_SYSTEM") != nullptr;
  } else if (reason == DLL_PROCESS_DETACH) {
    if (log_file != nullptr) std::fclose(log_file);
    log_file = nullptr;
    DeleteCriticalSection(&log_lock);
  }
  return TRUE;
}

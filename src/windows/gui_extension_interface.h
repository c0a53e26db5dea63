#pragma once
// The binary interface between KLENGINE.EXE and its GUI-extension DLLs: the blocks both
// sides fill, the hooks an extension offers, the events, the requests it may make and the
// agreement text it must copy.  Extensions include this header and nothing else of ours.
//
// An extension exports KlnGuiExtensionGetPointers (undecorated) with the standard Windows
// calling convention, as are every hook and the request callback.  Integers are 32-bit.
//
// Threads: Event codes 3 to 8 and the pixel, plot, message and shell-out hooks run on the
// render thread; events 1, 2 and 9 to 14, MenuSelect, MenuTip, DragFunction, Init and
// Destroy on the program's GUI thread; BufferMessage on both.  The request callback may be
// called from either: the front end serves it on its GUI thread, and starts a render or
// the exit only after the caller has returned.
#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define KLN_GUIEXT_CALL __stdcall
#else
#define KLN_GUIEXT_CALL
#endif

constexpr const char* GUIEXT_ENTRY_NAME = "KlnGuiExtensionGetPointers";
constexpr int GUIEXT_POINTER_AREA_SIZE = 576;
constexpr int GUIEXT_INTERFACE_VERSION = 101;
// Extension menus: the first gets 0x4000 .. 0x4000 + 59, the next 64 higher, and so on.
constexpr int GUIEXT_FIRST_MENU_ID = 0x4000;
constexpr int GUIEXT_LAST_MENU_ID = 0x4FFF;
constexpr int GUIEXT_MENU_ID_SPACING = 64;
constexpr int GUIEXT_MENU_ID_COUNT = 60;
constexpr int GUIEXT_MAX_DLLS = 32;
constexpr int GUIEXT_CERTIFICATION_SIZE = 1024;

// The agreement every extension copies, byte for byte, into its exchange block.
constexpr char GUIEXT_CERTIFICATION_TEXT[] =
    "This extension is offered by its author alone. The makers of Kelna for Windows take no "
    "responsibility for it and give no support for it. It does not present itself as part of Kelna, "
    "it keeps to the sizes of the blocks that the front end hands it, and it asks the front end for "
    "nothing its user did not choose. It copies this text, whole, into its block.";
static_assert(sizeof GUIEXT_CERTIFICATION_TEXT - 1 == 353);

// The front end's record of an extension; hooks get its address and may read its InstanceID.
struct ExtensionRecord {
  int32_t InstanceID;
  void* hMenu;
  int32_t FirstMenuItem;
  char Name[256];
  char Author[256];
  char AuthorEmail[256];
  char DllPath[260];
};

struct ExchangeBlock;
struct FrontEndState;

using GuiExtInit = int(KLN_GUIEXT_CALL*)(int32_t instance_id, int32_t block_size, ExchangeBlock* block);
using GuiExtDestroy = void(KLN_GUIEXT_CALL*)(ExtensionRecord* record);
using GuiExtMenuSelect = int(KLN_GUIEXT_CALL*)(ExtensionRecord* record, int32_t offset);
using GuiExtMenuTip = const char*(KLN_GUIEXT_CALL*)(ExtensionRecord* record, int32_t offset);
using GuiExtEventHook = int(KLN_GUIEXT_CALL*)(ExtensionRecord* record, int32_t code, int32_t argument);
using GuiExtDisplayPlot = int(KLN_GUIEXT_CALL*)(ExtensionRecord* record, int32_t x, int32_t y, int32_t red,
                                                int32_t green, int32_t blue, int32_t alpha);
using GuiExtDisplayPlotRect = void(KLN_GUIEXT_CALL*)(ExtensionRecord* record, int32_t x1, int32_t y1, int32_t x2,
                                                     int32_t y2, int32_t red, int32_t green, int32_t blue,
                                                     int32_t alpha);
// The colour is the engine's: five floats (red, green, blue, filter, transmit).
using GuiExtPixel = void(KLN_GUIEXT_CALL*)(ExtensionRecord* record, int32_t x, int32_t y, float* colour);
using GuiExtWinSystem = int(KLN_GUIEXT_CALL*)(ExtensionRecord* record, const char* command, int32_t* exit_code);
using GuiExtBufferMessage = void(KLN_GUIEXT_CALL*)(ExtensionRecord* record, int32_t kind, const char* text);
// The buffer holds GUIEXT_TOOL_COMMAND_SIZE bytes; the text written back must end inside it.
using GuiExtParseToolCommand = void(KLN_GUIEXT_CALL*)(ExtensionRecord* record, char* command);
using GuiExtDragFunction = int(KLN_GUIEXT_CALL*)(ExtensionRecord* record, const char* file, int32_t reason);
using GuiExtAssignPixel = int(KLN_GUIEXT_CALL*)(ExtensionRecord* record, int32_t x, int32_t y, float* colour);

using GuiExtGetPointers = int(KLN_GUIEXT_CALL*)(int32_t area_size, void* area);
using GuiExtRequestCallback = int(KLN_GUIEXT_CALL*)(int32_t request, FrontEndState* state);

constexpr int GUIEXT_TOOL_COMMAND_SIZE = 2048;

// Filled by the extension in the area KlnGuiExtensionGetPointers gets.  Init, MenuSelect and
// MenuTip are required; any other hook may be null.
struct PointerBlock {
  char Signature[4];  // "!QZV" or "QZV!"
  int32_t InstanceID;
  GuiExtInit Init;
  GuiExtDestroy Destroy;
  GuiExtMenuSelect MenuSelect;
  GuiExtMenuTip MenuTip;
  GuiExtEventHook Event;
  GuiExtDisplayPlot DisplayPlot;
  GuiExtDisplayPlotRect DisplayPlotRect;
  GuiExtPixel WinPrePixel;
  GuiExtPixel WinPostPixel;
  GuiExtWinSystem WinSystem;
  void* CleanupAll;  // kept, never called
  GuiExtBufferMessage BufferMessage;
  GuiExtParseToolCommand ParseToolCommand;
  GuiExtDragFunction DragFunction;
  GuiExtAssignPixel AssignPixel;  // not called for interface version 100
};

// Zeroed and filled by the front end before each Init; the extension fills the rest.
struct ExchangeBlock {
  const char* Reserved1;  // an empty text
  const char* Reserved2;  // an empty text
  int32_t InterfaceVersionOffered;
  int32_t FirstMenuId;
  void* ProgramInstance;  // HINSTANCE
  void* MainWindow;       // HWND
  GuiExtRequestCallback RequestCallback;
  const char* Name;
  const char* Author;
  const char* AuthorEmail;
  void* hMenu;  // HMENU: the extension's popup, ids FirstMenuId .. FirstMenuId + 59
  int32_t DLLInterfaceVersion;  // 100 or 101
  char CertificationText[GUIEXT_CERTIFICATION_SIZE];
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(PointerBlock) == 68);
static_assert(offsetof(PointerBlock, Event) == 24 && offsetof(PointerBlock, AssignPixel) == 64);
static_assert(sizeof(ExchangeBlock) == 1072);
static_assert(offsetof(ExchangeBlock, RequestCallback) == 24 && offsetof(ExchangeBlock, Name) == 28);
static_assert(offsetof(ExchangeBlock, DLLInterfaceVersion) == 44 && offsetof(ExchangeBlock, CertificationText) == 48);
static_assert(offsetof(ExtensionRecord, InstanceID) == 0);
#endif

constexpr int FRONT_END_STATE_SIZE = 37712;
constexpr int FRONT_END_STATE_QUEUE = 128;

// The record of requests 1 (read) and 2 (write back the settable texts).
struct FrontEndState {
  int32_t Size;  // must be FRONT_END_STATE_SIZE
  // Settable by request 2.
  char CommandLine[780];
  char SourceFile[260];
  char LastRenderName[260];
  char LastRenderPath[260];
  char LastQueuePath[260];
  char LastINIPath[260];
  char DefaultIniFile[260];
  char SecondaryINIFile[260];
  char SecondaryINISection[64];
  // Read only.
  char ProgramFolder[260];
  char HelpFile[260];
  char SceneHelpFile[260];
  char HomeDirectory[260];
  char SettingsFile[260];
  char ToolFile[260];
  int32_t RerunChoice;  // 0 none, 1 CURRENT.INI, n + 2 history file n
  int32_t ContinueRequested;
  int32_t LastExitCode;  // as event 2; -1 before the first render
  int32_t Rendering;
  int32_t FullWin32;
  int32_t UseW95UserInterface;
  int32_t DemoRunning;
  int32_t Debug;
  int32_t AlwaysZero;
  int32_t FirstRunOfVersion;
  int32_t AlwaysOne;
  int32_t UseToolbar;
  int32_t UseTooltips;
  int32_t UseEditors;
  int32_t DropToEditor;
  int32_t Paused;
  int32_t UseExtensions;
  char Queue[FRONT_END_STATE_QUEUE][260];
  int32_t QueueCount;
  int32_t AutoRender;
  char Unused[128];
};
static_assert(sizeof(FrontEndState) == FRONT_END_STATE_SIZE);
static_assert(offsetof(FrontEndState, SecondaryINISection) == 2604 && offsetof(FrontEndState, ProgramFolder) == 2668);
static_assert(offsetof(FrontEndState, RerunChoice) == 4228 && offsetof(FrontEndState, UseExtensions) == 4292);
static_assert(offsetof(FrontEndState, Queue) == 4296 && offsetof(FrontEndState, QueueCount) == 37576);
static_assert(offsetof(FrontEndState, AutoRender) == 37580);

// Event codes (the code argument of the Event hook).
enum GuiExtEvent {
  GUIEXT_RENDER_STARTS = 1,      // 0
  GUIEXT_RENDER_ENDED = 2,       // the exit code: 0 done, 1 fatal, 2 engine abort, -1 stopped
  GUIEXT_DISPLAY_INIT = 3,       // width | height << 16
  GUIEXT_DISPLAY_FINISHED = 4,   // 0
  GUIEXT_DISPLAY_CLOSE = 5,      // 0
  GUIEXT_MESSAGES_START = 6,     // 0
  GUIEXT_ENGINE_EXIT = 7,        // the exit code
  GUIEXT_ABORT_POLL = 8,         // the poll's argument
  GUIEXT_TOOLS_RELOADED = 9,     // 0
  GUIEXT_TIMER = 10,             // ticks so far
  GUIEXT_MAIN_SIZED = 11,        // 0 restored, 1 minimised, 2 maximised
  GUIEXT_MAIN_MOVED = 12,        // x | y << 16
  GUIEXT_MAIN_CLOSING = 13,      // 0
  GUIEXT_MAIN_DESTROYED = 14,    // 0
};

// Requests through the callback, and their answers.
enum GuiExtRequest {
  GUIEXT_GET_STATE = 1,
  GUIEXT_SET_STATE = 2,
  GUIEXT_START_RENDER = 3,
  GUIEXT_STOP_RENDER = 4,
  GUIEXT_EXIT = 5,
};
enum GuiExtAnswer {
  GUIEXT_DONE = 1,
  GUIEXT_BUSY = 3,         // a render runs
  GUIEXT_NOT_RENDERING = 4,
  GUIEXT_BAD_SIZE = 5,
  GUIEXT_UNKNOWN_REQUEST = 6,
};

// Reasons of DragFunction.
enum GuiExtDragReason {
  GUIEXT_DROPPED = 0,
  GUIEXT_FILE_TO_RENDER = 1,
  GUIEXT_PRESET_SCENE = 2,
  GUIEXT_SETTINGS_DIALOG = 3,
  GUIEXT_BROWSED_FILE = 4,
  GUIEXT_QUEUED_FILE = 5,
};

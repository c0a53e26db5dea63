#pragma once
// The ring of the newest message lines that the message window shows.  Texts arrive from
// both threads in arbitrary pieces; each thread's pieces are assembled into whole lines of
// their own, so a partial engine line is never continued by the front end's text.
#include <string>
#include <vector>

#include "core/messages.h"

enum MessageKind {
  MESSAGE_FRONT_END = 2,
  MESSAGE_BANNER = 3,
  MESSAGE_WARNING = 4,
  MESSAGE_RENDER = 5,
  MESSAGE_DEBUG = 7,
  MESSAGE_FATAL = 8,
  MESSAGE_STATISTICS = 9,
  MESSAGE_BLANK_DIVIDER = 10,
  MESSAGE_LINE_DIVIDER = 11,
};

constexpr int MESSAGE_RING_LINES = 1024;
constexpr int MESSAGE_LINE_LENGTH = 1023;

struct MessageLine {
  int kind;
  std::string text;
};

// The thread that the front end's own texts come from; its pieces are assembled apart from
// every other thread's.
void Set_Message_Gui_Thread();

// Called after lines were added or replaced, outside the lock (the window repaints).
extern void (*Messages_Changed)();

// Statistics lines (kind 9) of a render are recorded in its rerun file, numbered from 0,
// until the total time line (its text "Total Time:" after blanks) has been recorded.  The
// writer is called outside the lock, on the thread that printed the line.
extern void (*Statistics_Line_Writer)(int number, const std::string& line);
// A render starts: the next statistics line is number 0.
void Start_Statistics_Recording();

// Sees every text handed to Buffer_Message first, as it came (the GUI extensions), outside
// the lock.
extern void (*Message_Observer)(int kind, const char* text);

void Buffer_Message(int kind, const char* text);
// Front-end text (kind 2).
void Message_Printf(const char* format, ...) KLN_PRINTF(1, 2);
// Empties the ring and the line builders, then says so.
void Clear_Messages();

int Message_Line_Count();
// The ring slot (0..1023) of the oldest line: the tiled background of the message window
// moves with it, so that it scrolls with the text.
int Message_Oldest_Slot();
// The length of the longest line in the ring.
int Message_Longest_Line();
// Lines first .. first + count - 1, counted from the oldest.
std::vector<MessageLine> Message_Lines(int first, int count);
// Every line, each followed by a carriage return and a newline.
std::string Message_Text();

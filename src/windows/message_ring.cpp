#include "windows/message_ring.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

void (*Messages_Changed)() = nullptr;
void (*Statistics_Line_Writer)(int, const std::string&) = nullptr;
void (*Message_Observer)(int, const char*) = nullptr;

namespace {

// One line being assembled.  A line ended by a carriage return stays open: the next line
// of the same builder overwrites it in the ring, as on a console.
struct LineBuilder {
  std::string buffer;
  int position = -1;             // -1: the next character starts a new line
  uint64_t open_serial = 0;      // serial of this builder's open line in the ring, 0: none
};

struct Ring {
  MessageLine lines[MESSAGE_RING_LINES];
  int oldest = 0;
  int count = 0;
  uint64_t newest_serial = 0;  // grows by one for every line appended
};

// The statistics line counter: -1 while not recording.
int statistics_counter = -1;

// The total time ends the statistics: "          Total Time:" after an animation, "    Total
// Time:" after a single picture.
bool ends_statistics(const std::string& line) {
  const size_t text = line.find_first_not_of(' ');
  return text != std::string::npos && line.compare(text, 11, "Total Time:") == 0;
}

struct RecordedLine {
  int number;
  std::string text;
};

std::mutex lock;
Ring ring;
LineBuilder builders[2];  // 0: the GUI thread, 1: every other thread
std::thread::id gui_thread;

LineBuilder& builder_of_this_thread() { return builders[std::this_thread::get_id() == gui_thread ? 0 : 1]; }

int kind_of(const std::string& text, int kind) {
  if (text.size() >= 70 && text.find_first_not_of('-') == std::string::npos) return MESSAGE_LINE_DIVIDER;
  return kind;
}

void append_line(int kind, const std::string& text) {
  const int slot = (ring.oldest + ring.count) % MESSAGE_RING_LINES;
  ring.lines[slot] = {kind_of(text, kind), text};
  if (ring.count < MESSAGE_RING_LINES) ring.count++;
  else ring.oldest = (ring.oldest + 1) % MESSAGE_RING_LINES;
  ring.newest_serial++;
}

// Puts the builder's line into the ring: over its open line when that is still the newest
// line, else as a new line.
void store_line(LineBuilder& b, int kind) {
  if (b.open_serial != 0 && b.open_serial == ring.newest_serial && ring.count > 0) {
    const int newest = (ring.oldest + ring.count - 1) % MESSAGE_RING_LINES;
    ring.lines[newest] = {kind_of(b.buffer, kind), b.buffer};
  } else {
    append_line(kind, b.buffer);
  }
}

// Letters, digits, punctuation and blanks; bytes from 0x80 (accented names) are kept too.
bool is_shown(unsigned char c) { return c >= 0x80 || std::isprint(c); }

}  // namespace

void Set_Message_Gui_Thread() {
  std::lock_guard<std::mutex> guard(lock);
  gui_thread = std::this_thread::get_id();
}

void Buffer_Message(int kind, const char* text) {
  if (Message_Observer != nullptr) Message_Observer(kind, text);
  bool changed = false;
  std::vector<RecordedLine> recorded;
  // Finished statistics lines go to the rerun file; a line that a carriage return left
  // open is recorded once it is ended by a newline.
  auto record = [&](const LineBuilder& b) {
    if (kind != MESSAGE_STATISTICS || statistics_counter < 0) return;
    recorded.push_back({statistics_counter++, b.buffer});
    if (ends_statistics(b.buffer)) statistics_counter = -1;
  };
  {
    std::lock_guard<std::mutex> guard(lock);
    LineBuilder& b = builder_of_this_thread();
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
      // A new line, or one whose open line was left behind by another thread's lines.
      if (b.position < 0 || (b.open_serial != 0 && b.open_serial != ring.newest_serial)) {
        b.buffer.clear();
        b.position = 0;
        b.open_serial = 0;
      }
      const unsigned char c = *p;
      if (c == '\b') {
        // The character before the cursor goes, and with it the rest of an overwritten line.
        if (b.position > 0) {
          b.position--;
          b.buffer.resize(static_cast<size_t>(b.position));
        }
      } else if (c == '\n') {
        store_line(b, kind);
        record(b);
        b.open_serial = 0;
        b.position = -1;
        changed = true;
      } else if (c == '\r') {
        store_line(b, kind);
        b.open_serial = ring.newest_serial;
        b.position = 0;
        changed = true;
      } else if (is_shown(c) && b.position < MESSAGE_LINE_LENGTH) {
        if (b.position < static_cast<int>(b.buffer.size())) b.buffer[b.position] = static_cast<char>(c);
        else b.buffer += static_cast<char>(c);
        b.position++;
      }
    }
  }
  if (changed && Messages_Changed != nullptr) Messages_Changed();
  if (Statistics_Line_Writer != nullptr)
    for (const RecordedLine& line : recorded) Statistics_Line_Writer(line.number, line.text);
}

void Start_Statistics_Recording() {
  std::lock_guard<std::mutex> guard(lock);
  statistics_counter = 0;
}

void Message_Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(n));
    Buffer_Message(MESSAGE_FRONT_END, text.c_str());
  }
  va_end(again);
}

void Clear_Messages() {
  {
    std::lock_guard<std::mutex> guard(lock);
    for (LineBuilder& b : builders) b = LineBuilder{};
    for (MessageLine& line : ring.lines) line = MessageLine{};
    ring.oldest = 0;
    ring.count = 0;
  }
  Message_Printf("Messages cleared.\n");
}

int Message_Line_Count() {
  std::lock_guard<std::mutex> guard(lock);
  return ring.count;
}

int Message_Oldest_Slot() {
  std::lock_guard<std::mutex> guard(lock);
  return ring.oldest;
}

int Message_Longest_Line() {
  std::lock_guard<std::mutex> guard(lock);
  size_t longest = 0;
  for (int i = 0; i < ring.count; i++)
    longest = std::max(longest, ring.lines[(ring.oldest + i) % MESSAGE_RING_LINES].text.size());
  return static_cast<int>(longest);
}

std::vector<MessageLine> Message_Lines(int first, int count) {
  std::lock_guard<std::mutex> guard(lock);
  std::vector<MessageLine> out;
  for (int i = first; i < first + count && i < ring.count; i++)
    if (i >= 0) out.push_back(ring.lines[(ring.oldest + i) % MESSAGE_RING_LINES]);
  return out;
}

std::string Message_Text() {
  std::lock_guard<std::mutex> guard(lock);
  std::string out;
  for (int i = 0; i < ring.count; i++) out += ring.lines[(ring.oldest + i) % MESSAGE_RING_LINES].text + "\r\n";
  return out;
}

#pragma once
// The file queue: scene files waiting to be rendered one after another (AutoRender), kept
// in the front end's settings as QueueCount and QueuedFile0.. of the section FileQueue.
// No Win32 here: the settings file is reached through the reader and writer given.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr int MAX_QUEUE_ENTRIES = 128;
// A queued name is a full path of at most this many characters.
constexpr size_t MAX_QUEUE_PATH = 259;

struct FileQueue {
  std::vector<std::string> entries;
};

// Appends a file; returns its position counted from 1, or 0 when the queue is full or the
// name is empty or too long for a path (a cut name would name another file).
int Queue_Add(FileQueue& queue, std::string_view path);
// Takes the first entry out; the others move up one place.
std::optional<std::string> Queue_Take_First(FileQueue& queue);

// The text of the Clear Queue menu item for this many entries.
std::string Queue_Menu_Text(int count);

// Writes a key's value; a null value deletes the key.
using QueueKeyWriter = std::function<void(const std::string& key, const char* value)>;
using QueueKeyReader = std::function<std::string(const std::string& key)>;
// QueueCount and one QueuedFile key per entry; the keys beyond the count are deleted.
void Queue_Save(const FileQueue& queue, const QueueKeyWriter& write);
// Replaces the queue by the first `count` (at most 128) keys; empty and over-long names are
// left out.  Returns the number of entries loaded.
int Queue_Load(FileQueue& queue, int count, const QueueKeyReader& read);

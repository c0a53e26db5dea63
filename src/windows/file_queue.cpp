#include "windows/file_queue.h"

#include <algorithm>

namespace {

std::string key_of(int n) { return "QueuedFile" + std::to_string(n); }

}  // namespace

int Queue_Add(FileQueue& queue, std::string_view path) {
  if (static_cast<int>(queue.entries.size()) >= MAX_QUEUE_ENTRIES || path.empty() || path.size() > MAX_QUEUE_PATH)
    return 0;
  queue.entries.emplace_back(path);
  return static_cast<int>(queue.entries.size());
}

std::optional<std::string> Queue_Take_First(FileQueue& queue) {
  if (queue.entries.empty()) return std::nullopt;
  std::string first = std::move(queue.entries.front());
  queue.entries.erase(queue.entries.begin());
  return first;
}

std::string Queue_Menu_Text(int count) {
  if (count <= 0) return "C&lear Queue (no entries)";
  return "C&lear Queue (" + std::to_string(count) + (count == 1 ? " entry)" : " entries)");
}

void Queue_Save(const FileQueue& queue, const QueueKeyWriter& write) {
  const int count = static_cast<int>(queue.entries.size());
  write("QueueCount", std::to_string(count).c_str());
  for (int i = 0; i < MAX_QUEUE_ENTRIES; i++) write(key_of(i), i < count ? queue.entries[i].c_str() : nullptr);
}

int Queue_Load(FileQueue& queue, int count, const QueueKeyReader& read) {
  queue.entries.clear();
  for (int i = 0; i < std::min(count, MAX_QUEUE_ENTRIES); i++) Queue_Add(queue, read(key_of(i)));
  return static_cast<int>(queue.entries.size());
}

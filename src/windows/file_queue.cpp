#include "windows/file_queue.h"

#include <cstdio>

#include "windows/menus.h"
#include "windows/message_ring.h"
#include "windows/settings.h"

namespace {

std::vector<std::string> queue;

}  // namespace

std::vector<std::string>& File_Queue() { return queue; }

bool Add_To_File_Queue(const std::string& path) {
  if (static_cast<int>(queue.size()) >= FILE_QUEUE_LIMIT) return false;
  queue.push_back(path.substr(0, 259));
  return true;
}

void Load_File_Queue(const std::string& ini) {
  if (Read_Ini_Int("FileQueue", "ReloadOnStartup", 0, ini) != 1) return;
  queue.clear();
  const int count = Read_Ini_Int("FileQueue", "QueueCount", 0, ini);
  for (int i = 0; i < count && i < FILE_QUEUE_LIMIT; i++) {
    char key[32];
    std::snprintf(key, sizeof key, "QueuedFile%d", i);
    const std::string path = Read_Ini_String("FileQueue", key, "", ini);
    if (!path.empty()) Add_To_File_Queue(path);
  }
  if (!queue.empty())
    Message_Printf("Loaded %d entr%s into file queue\n", static_cast<int>(queue.size()), queue.size() == 1 ? "y" : "ies");
  Update_Queue_Menu(false);
}

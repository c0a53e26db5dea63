// The file queue: its limit, the order it renders in, and its keys in the settings.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "windows/file_queue.h"

namespace {

// Settings keys as a map; a deleted key is gone from it.
struct FakeSection {
  std::map<std::string, std::string> keys;
  QueueKeyWriter writer() {
    return [this](const std::string& key, const char* value) {
      if (value == nullptr) keys.erase(key);
      else keys[key] = value;
    };
  }
  QueueKeyReader reader() {
    return [this](const std::string& key) {
      const auto at = keys.find(key);
      return at == keys.end() ? std::string() : at->second;
    };
  }
};

TEST(FileQueue, HoldsAtMost128Files) {
  FileQueue q;
  for (int i = 1; i <= 130; i++) {
    const int position = Queue_Add(q, "C:\\S\\scene" + std::to_string(i) + ".kln");
    EXPECT_EQ(position, i <= MAX_QUEUE_ENTRIES ? i : 0) << i;
  }
  EXPECT_EQ(q.entries.size(), 128u);
  EXPECT_EQ(q.entries.back(), "C:\\S\\scene128.kln");
  // No empty names and no names too long for a path (a cut one would name another file).
  FileQueue small;
  EXPECT_EQ(Queue_Add(small, ""), 0);
  EXPECT_EQ(Queue_Add(small, std::string(MAX_QUEUE_PATH + 1, 'a')), 0);
  EXPECT_EQ(Queue_Add(small, std::string(MAX_QUEUE_PATH, 'a')), 1);
}

TEST(FileQueue, TakesFromTheFront) {
  FileQueue q;
  for (const char* f : {"a.kln", "b.kln", "c.kln"}) Queue_Add(q, f);
  EXPECT_EQ(Queue_Take_First(q).value(), "a.kln");
  EXPECT_EQ(q.entries, (std::vector<std::string>{"b.kln", "c.kln"}));
  EXPECT_EQ(Queue_Take_First(q).value(), "b.kln");
  EXPECT_EQ(Queue_Take_First(q).value(), "c.kln");
  EXPECT_FALSE(Queue_Take_First(q).has_value());
}

TEST(FileQueue, MenuText) {
  EXPECT_EQ(Queue_Menu_Text(0), "C&lear Queue (no entries)");
  EXPECT_EQ(Queue_Menu_Text(1), "C&lear Queue (1 entry)");
  EXPECT_EQ(Queue_Menu_Text(3), "C&lear Queue (3 entries)");
}

TEST(FileQueue, SavedKeysFollowTheQueue) {
  FakeSection section;
  FileQueue q;
  for (const char* f : {"C:\\T\\a.kln", "C:\\T\\b.kln", "C:\\T\\c.kln"}) Queue_Add(q, f);
  Queue_Save(q, section.writer());
  EXPECT_EQ(section.keys.size(), 4u);
  EXPECT_EQ(section.keys["QueuedFile2"], "C:\\T\\c.kln");
  // After the first two are taken, only the third is left, and no keys beyond it.
  Queue_Take_First(q);
  Queue_Take_First(q);
  Queue_Save(q, section.writer());
  EXPECT_EQ(section.keys, (std::map<std::string, std::string>{{"QueueCount", "1"}, {"QueuedFile0", "C:\\T\\c.kln"}}));

  FileQueue loaded;
  EXPECT_EQ(Queue_Load(loaded, 1, section.reader()), 1);
  EXPECT_EQ(loaded.entries, q.entries);
}

TEST(FileQueue, LoadsAtMost128AndSkipsEmptyKeys) {
  FakeSection section;
  for (int i = 0; i < 200; i++) section.keys["QueuedFile" + std::to_string(i)] = "f" + std::to_string(i);
  section.keys.erase("QueuedFile3");
  FileQueue q;
  Queue_Add(q, "left over");
  EXPECT_EQ(Queue_Load(q, 200, section.reader()), 127);
  EXPECT_EQ(q.entries.front(), "f0");
  EXPECT_EQ(q.entries[3], "f4");
  EXPECT_EQ(q.entries.back(), "f127");
  // A negative count loads nothing.
  EXPECT_EQ(Queue_Load(q, -5, section.reader()), 0);
}

}  // namespace

// Assembling message texts into lines and the ring of the newest lines.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "windows/message_ring.h"

namespace {

class MessageRing : public ::testing::Test {
 protected:
  void SetUp() override {
    Set_Message_Gui_Thread();
    Clear_Messages();
    Clear_Messages();  // leaves the one line "Messages cleared."
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const MessageLine& l : Message_Lines(1, MESSAGE_RING_LINES)) out.push_back(l.text);
    return out;
  }
  using Lines = std::vector<std::string>;
};

TEST_F(MessageRing, AssemblesPieces) {
  struct Case {
    std::vector<const char*> pieces;
    Lines expected;
  } cases[] = {
      {{"abc", "def\n"}, {"abcdef"}},
      {{"one\ntwo\n"}, {"one", "two"}},
      {{"x\b\by\n"}, {"y"}},
      {{"tab\tand \x01" "control\n"}, {"taband control"}},
      {{"caf\xe9\n"}, {"caf\xe9"}},
      // A finished line stays; only a line ended by a carriage return is overwritten.
      {{"Progress 10\n", "Progress 9\r", "8\r"}, {"Progress 10", "8rogress 9"}},
      {{"a\rb\n"}, {"b"}},
      {{"partial"}, {}},
  };
  for (const Case& c : cases) {
    Clear_Messages();
    for (const char* p : c.pieces) Buffer_Message(MESSAGE_RENDER, p);
    EXPECT_EQ(texts(), c.expected) << c.pieces[0];
  }
}

TEST_F(MessageRing, LineKinds) {
  Buffer_Message(MESSAGE_STATISTICS, (std::string(80, '-') + "\nafter\n" + std::string(69, '-') + "\n").c_str());
  const std::vector<MessageLine> lines = Message_Lines(1, 3);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].kind, MESSAGE_LINE_DIVIDER);
  EXPECT_EQ(lines[1].kind, MESSAGE_STATISTICS);
  EXPECT_EQ(lines[2].kind, MESSAGE_STATISTICS);
  // The kind of the call that ends the line.
  Buffer_Message(MESSAGE_DEBUG, "abc");
  Buffer_Message(MESSAGE_WARNING, "def\n");
  EXPECT_EQ(Message_Lines(4, 1).at(0).kind, MESSAGE_WARNING);
}

TEST_F(MessageRing, KeepsTheNewestLines) {
  for (int i = 0; i < 1100; i++) Message_Printf("line %d\n", i);
  ASSERT_EQ(Message_Line_Count(), MESSAGE_RING_LINES);
  // 1101 lines with "Messages cleared.": the 77 oldest are gone.
  EXPECT_EQ(Message_Lines(0, 1).at(0).text, "line 76");
  EXPECT_EQ(Message_Lines(MESSAGE_RING_LINES - 1, 1).at(0).text, "line 1099");
  const std::string all = Message_Text();
  EXPECT_EQ(all.substr(0, 9), "line 76\r\n");
  EXPECT_EQ(all.substr(all.size() - 11), "line 1099\r\n");
}

TEST_F(MessageRing, CutsLongLines) {
  Message_Printf("%s\n", std::string(5000, 'x').c_str());
  EXPECT_EQ(texts().at(0).size(), static_cast<size_t>(MESSAGE_LINE_LENGTH));
}

TEST_F(MessageRing, ThreadsAssembleApart) {
  Buffer_Message(MESSAGE_FRONT_END, "front ");
  std::thread engine([] {
    Buffer_Message(MESSAGE_RENDER, "engine ");
    Buffer_Message(MESSAGE_RENDER, "line\r");
  });
  engine.join();
  Buffer_Message(MESSAGE_FRONT_END, "end\n");
  std::thread again([] { Buffer_Message(MESSAGE_RENDER, "next\n"); });
  again.join();
  // The engine's open line is no longer the newest, so its next line does not overwrite
  // the front end's.
  EXPECT_EQ(texts(), (Lines{"engine line", "front end", "next"}));
}

std::vector<std::pair<int, std::string>> recorded;
void record_line(int number, const std::string& line) { recorded.emplace_back(number, line); }

TEST_F(MessageRing, RecordsStatisticsUntilTheTotalTime) {
  recorded.clear();
  Statistics_Line_Writer = record_line;
  // Nothing is recorded before a render starts recording.
  Buffer_Message(MESSAGE_STATISTICS, "before\n");
  Start_Statistics_Recording();
  Buffer_Message(MESSAGE_RENDER, "render text\n");
  Buffer_Message(MESSAGE_STATISTICS, "first stat\n");
  // The last line may come in pieces: the assembled line counts.
  Buffer_Message(MESSAGE_STATISTICS, "          Total");
  Buffer_Message(MESSAGE_STATISTICS, " Time: fake\nafter\n");
  Statistics_Line_Writer = nullptr;
  using Recorded = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(recorded, (Recorded{{0, "first stat"}, {1, "          Total Time: fake"}}));
  // The lines are in the ring all the same.
  EXPECT_EQ(texts().back(), "after");
  // A single picture's total time has fewer blanks before it; a label that only holds the
  // words ends nothing.
  recorded.clear();
  Statistics_Line_Writer = record_line;
  Start_Statistics_Recording();
  Buffer_Message(MESSAGE_STATISTICS, "Time For Parse Total Time: 1\n    Total Time: 2\nTotal cache size: 0\n");
  Statistics_Line_Writer = nullptr;
  EXPECT_EQ(recorded, (Recorded{{0, "Time For Parse Total Time: 1"}, {1, "    Total Time: 2"}}));
}

TEST_F(MessageRing, ViewFigures) {
  EXPECT_EQ(Message_Oldest_Slot(), 0);
  Message_Printf("%s\n", std::string(300, 'w').c_str());
  EXPECT_EQ(Message_Longest_Line(), 300);
  for (int i = 0; i < MESSAGE_RING_LINES + 5; i++) Message_Printf("n\n");
  // The ring is full and its oldest line moves on one slot per line.
  EXPECT_EQ(Message_Oldest_Slot(), 7);
  EXPECT_EQ(Message_Longest_Line(), 1);
}

}  // namespace

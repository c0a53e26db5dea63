// Reading the tool file and expanding a tool command's percent codes.
#include <gtest/gtest.h>

#include <map>

#include "windows/tool_commands.h"

namespace {

using Ini = std::map<std::string, std::string>;  // "Section/Key" -> value

// The reader gets its values from a map instead of a real file. A key that is not in the map comes
// back as an empty string, so to the reader an unset entry and an empty one look the same. The
// path serves these tests as text in the summary message.
std::vector<Tool> read_tools(const Ini& ini, std::vector<std::string>& messages) {
  return Read_Tool_File(
      [&](const char* section, const std::string& key) {
        const auto v = ini.find(std::string(section) + "/" + key);
        return v == ini.end() ? std::string() : v->second;
      },
      "C:\\KELNA\\INI\\KLTOOLS.INI", messages);
}

// Slots follow the order of acceptance, not the item number. Item1 has a command but no menu text
// and is skipped, so Item2 lands in tools[1] and Item31 in tools[2]. Leading blanks are dropped
// from all three texts, and a missing help text leaves the tool in place with an empty one.
TEST(ToolFile, AcceptedItemsFillTheSlotsWithoutGaps) {
  const Ini ini = {{"Command/Item0", "  notepad %0"}, {"Menu/Item0", " &Notepad"}, {"Help/Item0", "  Edit the scene"},
                   {"Command/Item1", "calc"},        {"Command/Item2", "write"},  {"Menu/Item2", "&Write"},
                   {"Command/Item31", "last"},       {"Menu/Item31", "Last"}};
  std::vector<std::string> messages;
  const std::vector<Tool> tools = read_tools(ini, messages);
  ASSERT_EQ(tools.size(), 3u);
  EXPECT_EQ(tools[0].command, "notepad %0");
  EXPECT_EQ(tools[0].menu, "&Notepad");
  EXPECT_EQ(tools[0].help, "Edit the scene");
  EXPECT_EQ(tools[1].command, "write");
  EXPECT_EQ(tools[1].help, "");
  EXPECT_EQ(tools[2].menu, "Last");
  // Item1 is reported because it is half filled in. The numbers from 3 to 30, with nothing set,
  // pass without a message.
  EXPECT_EQ(messages, (std::vector<std::string>{"Tool menu entry Item1 is missing\n",
                                                "Loaded 3 tools from C:\\KELNA\\INI\\KLTOOLS.INI into Tool Menu.\n"}));
}

TEST(ToolFile, TextsAtTheirLimits) {
  // Commands and help texts may have 127 characters, menu texts 31. An overlong command or help is
  // cut and the tool kept: Item0's 129 characters become 127. An overlong menu text costs the
  // whole item: Item1 with 32 is dropped, and Item2 takes its slot.
  const std::string c127(127, 'c'), m31(31, 'm'), h127(127, 'h');
  const Ini ini = {{"Command/Item0", c127 + "xy"}, {"Menu/Item0", m31},       {"Help/Item0", h127 + "z"},
                   {"Command/Item1", c127},        {"Menu/Item1", m31 + "n"}, {"Command/Item2", "x"},
                   {"Menu/Item2", "X"},            {"Help/Item2", h127}};
  std::vector<std::string> messages;
  const std::vector<Tool> tools = read_tools(ini, messages);
  ASSERT_EQ(tools.size(), 2u);
  EXPECT_EQ(tools[0].command, c127);
  EXPECT_EQ(tools[0].menu, m31);
  EXPECT_EQ(tools[0].help, h127);
  EXPECT_EQ(tools[1].help, h127);
  EXPECT_EQ(messages, (std::vector<std::string>{"Tool command Item0 is too long\n", "Tool help Item0 is too long\n",
                                                "Tool menu entry Item1 is too long\n",
                                                "Loaded 2 tools from C:\\KELNA\\INI\\KLTOOLS.INI into Tool Menu.\n"}));
}

TEST(ToolFile, NoFileLoadsNoTools) {
  std::vector<std::string> messages;
  EXPECT_TRUE(read_tools({}, messages).empty());
  EXPECT_EQ(messages, std::vector<std::string>{"Loaded 0 tools from C:\\KELNA\\INI\\KLTOOLS.INI into Tool Menu.\n"});
  // Items 0 to 3 are unset, yet Item4 is found, so a gap does not end the search. The message
  // vector is used again, hence the look at its last entry.
  const std::vector<Tool> one = read_tools({{"Command/Item4", "a"}, {"Menu/Item4", "A"}}, messages);
  EXPECT_EQ(one.size(), 1u);
  EXPECT_EQ(messages.back(), "Loaded 1 tool from C:\\KELNA\\INI\\KLTOOLS.INI into Tool Menu.\n");
}

// An unknown code gives nullopt, a known code without a value an empty string. The difference
// shows in the expansion: %x vanishes, while %1 becomes a pair of quotes. The keys are capitals,
// so %h or %a in a command finds its value only because the code is capitalised before the lookup.
std::optional<std::string> code_value(char code) {
  static const std::map<char, std::string> values = {
      {'0', "C:\\T\\w.kln"},  {'1', ""},          {'2', "w"},          {'D', "C:\\T"},  {'H', "C:\\KELNA\\"},
      {'I', "C:\\KELNA\\ini\\"}, {'R', "C:\\my dir\\r.kln"}, {'Q', "C:\\T\\q\".kln"}, {'A', "C:\\T\\a&b.kln"}};
  const auto v = values.find(code);
  return v == values.end() ? std::nullopt : std::optional<std::string>(v->second);
}

TEST(ToolExpansion, CodesBecomeQuotedArguments) {
  struct Case {
    const char* command;
    const char* expanded;
  } cases[] = {
      {"notepad %0", "notepad \"C:\\T\\w.kln\""},
      {"  tool %2 %%d %x%X end", "tool \"w\" %d  end"},
      {"%x  tool", "tool"},
      {"tool %1", "tool \"\""},
      {"tool %D %h", "tool \"C:\\T\" \"C:\\KELNA\\\\\""},
      {"tool %iKLTOOLS.INI", "tool \"C:\\KELNA\\ini\\\\\"KLTOOLS.INI"},
      {"tool %R", "tool \"C:\\my dir\\r.kln\""},
      {"cmd /c tool %a", "cmd /c tool \"C:\\T\\a&b.kln\""},
      {"tool 100%", "tool 100"},
      // A shell open takes one file name as it is.
      {"$S %R", "$S C:\\my dir\\r.kln"},
      {"$s %Q", "$s C:\\T\\q\".kln"},
  };
  // A backslash at the end of a value is doubled, as it would otherwise escape the closing quote
  // when Windows programs split their command line. Blanks left at the front by a vanished code go
  // too, and a lone percent sign at the end is dropped.
  for (const Case& c : cases) {
    const ToolExpansion e = Expand_Tool_Command(c.command, code_value);
    EXPECT_EQ(e.text, c.expanded) << c.command;
    EXPECT_EQ(e.refusal, "") << c.command;
  }
}

TEST(ToolExpansion, ANameWithAQuoteStopsTheCommand) {
  // The same value passes after $s, where no quotes are put around it. The refusal names the code
  // as typed, in lower case.
  const ToolExpansion e = Expand_Tool_Command("cmd /c tool %q", code_value);
  EXPECT_EQ(e.refusal, "the name that %q stands for holds a double quote");
}

TEST(ToolExpansion, ATextCutToItsLimitIsRefused) {
  const std::string plain(300, 'p');
  ToolExpansion e = Expand_Tool_Command(plain, code_value);
  EXPECT_EQ(e.text, plain.substr(0, 252));
  EXPECT_EQ(e.refusal, "its expansion is longer than 252 characters");
  // Exactly 252 characters fit.
  e = Expand_Tool_Command(plain.substr(0, 252), code_value);
  EXPECT_EQ(e.text.size(), 252u);
  EXPECT_EQ(e.refusal, "");
  // A code's value may carry the text past 252, not past 511.
  const std::string long_name(200, 'n');
  const auto long_value = [&](char) { return std::optional<std::string>(long_name); };
  // The text stands at 251 when the code is met, so the value still goes in whole: 251 + 200 + 2
  // quotes = 453 characters.
  e = Expand_Tool_Command(std::string(251, 'p') + "%0", long_value);
  EXPECT_EQ(e.text, std::string(251, 'p') + "\"" + long_name + "\"");
  EXPECT_EQ(e.refusal, "");
  // but nothing after it.
  e = Expand_Tool_Command(std::string(251, 'p') + "%0 x", long_value);
  EXPECT_EQ(e.text, std::string(251, 'p') + "\"" + long_name + "\"");
  EXPECT_EQ(e.refusal, "its expansion is longer than 252 characters");
  // Here the full text would be 251 + 400 + 2 = 653 characters, so it is cut at 511 and the
  // refusal names that limit instead of 252.
  e = Expand_Tool_Command(std::string(251, 'p') + "%0", [&](char) { return std::optional<std::string>(std::string(400, 'n')); });
  EXPECT_EQ(e.text.size(), 511u);
  EXPECT_EQ(e.refusal, "its expansion is longer than 511 characters");
}

}  // namespace

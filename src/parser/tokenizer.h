#pragma once
// The tokenizer and its input sources.
void Init_Tokenizer();
void Close_Scene_Input(int final);

// Extended-edition level times 100 of the current input source (negative when it declared
// none); after the parse it holds the main scene file's level.
extern int UnofficialLevel;

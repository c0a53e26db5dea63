#pragma once
// The tokenizer and its input sources.
void Init_Tokenizer();
void Close_Scene_Input(int final);

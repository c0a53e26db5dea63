#pragma once
// Runs a tool's command text: "$S name" opens the name with its associated program,
// anything else starts as a program without waiting for it.
#include <string>

// 0, the system's error code when the program cannot start, or the shell's answer.
int Run_Tool_Command(const std::string& command);

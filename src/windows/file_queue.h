#pragma once
// The file queue: full paths of files to render one after another (the main window's timer
// takes the first while AutoRender is on).  At most FILE_QUEUE_LIMIT entries.
#include <string>
#include <vector>

constexpr int FILE_QUEUE_LIMIT = 128;

std::vector<std::string>& File_Queue();
// Appends a file; false when the queue is full.
bool Add_To_File_Queue(const std::string& path);
// Start-up: with ReloadOnStartup on, the saved entries come back (says how many).
void Load_File_Queue(const std::string& ini_file);

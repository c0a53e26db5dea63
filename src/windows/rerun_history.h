#pragma once
// The rerun history: every render's final options, folder, times and statistics lines in
// RENDERER\RERUN\CURRENT.INI, moved into the sixteen numbered files Rerun00.Ini (newest) to
// Rerun15.Ini when the render ends normally, and the Rerun menu made from them.
#include <string>

// Start-up: the statistics lines go to the record, the Rerun menu is built.
void Install_Rerun_History();

// The record's folder, ending with a backslash, and its files.
std::string Rerun_Folder();
std::string Current_Rerun_Path();

// Render thread, once the engine's options are final: the record of this render is written
// afresh with its start time, and [LastRender] of the settings names its files.
void Begin_Rerun_Record();
// Render thread, after a normal end: the finish time, then the record joins the history.
void Record_Render_Finish();
void Rotate_Rerun_History();
// GUI thread, after every render: the Rerun menu follows the files.
void Rerun_Render_Ended();

void Build_Rerun_Menu();

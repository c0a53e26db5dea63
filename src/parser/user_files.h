#pragma once
// User files: text a scene writes with #write and reads back with #read, opened with #fopen
// and closed with #fclose.  A user file is an input source held by a file identifier in the
// global table.
struct InputSource;

void Open_User_File();   // #fopen Name "file" read|write|append
void close_user_file();  // #fclose Name
void parse_read();       // #read (Name, targets)
void parse_write();      // #write (Name, items)
// Closes the file and frees the source and its name; accepts a source never opened.  A
// written file whose last data could not be written is remembered for the check below.
void Destroy_User_File(InputSource* source);
// Fatal when a user file closed with its identifier (at the end of the parse, or by #undef)
// could not be written completely.
void Check_User_File_Writes();

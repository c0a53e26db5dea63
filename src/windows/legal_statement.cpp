/*
 * Holds the legal statement as one string with plain line feeds and offers it in two forms: as
 * separate lines for a list, and as a file on disk. Both start from the same array, so what is
 * shown and what is saved cannot drift apart. An edit of the text has to keep the line length
 * stated below and the line feed at the end of each line.
 */
#include "windows/legal_statement.h"

#include <cstdio>
#include <cstring>

// Lines of at most 79 characters: the list shows 79 columns.
const char Legal_Statement_Text[] =
    "KELNA FOR WINDOWS - LEGAL STATEMENT\n"
    "\n"
    "This statement covers the Kelna ray tracer, its Windows front end (Kelna for\n"
    "Windows, KLENGINE.EXE), the console program, the files that come with them\n"
    "(scenes, include files, INI files, help and documents) and any file made\n"
    "from them by the programs themselves. Together they are called \"the\n"
    "software\" below.\n"
    "\n"
    "1. OWNERSHIP\n"
    "\n"
    "The software is the work of the Kelna project and its contributors, who keep\n"
    "the copyright in it. Nothing in this statement transfers that copyright. The\n"
    "names Kelna and Kelna for Windows belong to the project.\n"
    "\n"
    "2. USE\n"
    "\n"
    "You may use the software free of charge, for any purpose, on as many\n"
    "machines as you like. No registration is needed and no fee is asked.\n"
    "\n"
    "3. YOUR PICTURES ARE YOURS\n"
    "\n"
    "Pictures, animations and other output that you make with the software\n"
    "belong to you, as do the scene files you write. The project claims nothing\n"
    "in them and asks for no credit, although a mention is welcome. Scenes and\n"
    "include files that come with the software may be used as parts of your own\n"
    "scenes.\n"
    "\n"
    "4. PASSING THE SOFTWARE ON\n"
    "\n"
    "You may give copies of the unmodified software to others, provided that:\n"
    "\n"
    "  a) the copies are complete, with this statement and every document that\n"
    "     came with the software;\n"
    "  b) nothing is charged for the software itself; a fee for the medium or\n"
    "     for the cost of copying, which does not exceed that cost, is allowed;\n"
    "  c) the software is not bundled with, or presented as part of, a product\n"
    "     that is sold, without the written permission of the project;\n"
    "  d) nobody is told that the software is their own work or that of anyone\n"
    "     other than the Kelna project.\n"
    "\n"
    "Collections of free software on disc or for download may include the\n"
    "software on the same terms.\n"
    "\n"
    "5. MODIFIED VERSIONS\n"
    "\n"
    "You may change the software for your own use. A changed version that you\n"
    "give to others must say clearly, in its banner and its documents, that it\n"
    "is not the project's own version and who changed it; it must carry this\n"
    "statement, and it must not use a version number that the project uses. The\n"
    "project does not answer questions about versions it did not make.\n"
    "\n"
    "6. NO WARRANTY\n"
    "\n"
    "The software is provided as it is, without warranty of any kind, expressed\n"
    "or implied, including fitness for a particular purpose. The whole risk of\n"
    "using it is yours. The project and its contributors are not liable for any\n"
    "damage, loss of data, loss of profit or other loss that comes from using\n"
    "the software or from being unable to use it, even when told that such loss\n"
    "may happen.\n"
    "\n"
    "7. SUPPORT\n"
    "\n"
    "No support is promised. Reports of faults are welcome; please read the help\n"
    "file first, and name the version and the scene that shows the fault.\n"
    "\n"
    "8. OTHER PROGRAMS\n"
    "\n"
    "Plug-ins, editors and tools that other people write for the software are\n"
    "their own and fall under their own terms. The project makes no statement\n"
    "about them.\n"
    "\n"
    "9. THE WHOLE STATEMENT\n"
    "\n"
    "This is the whole of the terms on which the software is offered. If any\n"
    "part of it cannot be enforced where you live, the rest still holds. Any\n"
    "use of the software beyond these terms needs the project's written\n"
    "permission.\n";

// Walks through the text one line feed at a time. Blank lines are kept as empty strings, and a
// final line feed adds no extra entry: "AB\n\nC\n" gives "AB", "" and "C".
std::vector<std::string> Legal_Statement_Lines() {
  std::vector<std::string> lines;
  const char* text = Legal_Statement_Text;
  while (*text != '\0') {
    const char* end = std::strchr(text, '\n');
    // A last line without a line feed runs to the terminator.
    const size_t length = end != nullptr ? static_cast<size_t>(end - text) : std::strlen(text);
    // Only the stored copy is cut. The step below still passes the whole line, so a line of 1500
    // characters gives one entry of 1023 and the other 477 are dropped, not carried into a new
    // entry.
    lines.emplace_back(text, length < MAX_LEGAL_LINE ? length : MAX_LEGAL_LINE);
    // The line feed is skipped only where one was found; stepping over the terminator would read
    // past the end of the array.
    text += length + (end != nullptr ? 1 : 0);
  }
  return lines;
}

LegalSave Save_Legal_Statement_File(const std::string& folder) {
  const std::string path = folder + LEGAL_STATEMENT_FILE;
  // An existing file of that name is replaced. Text mode makes Windows write each line feed as
  // carriage return and line feed, so the file is longer than the string.
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return LegalSave::CANNOT_CREATE;
  const size_t length = std::strlen(Legal_Statement_Text);
  // fwrite counts the characters taken from the string, before that conversion, so comparing with
  // the string's length is right in text mode too.
  const bool written = std::fwrite(Legal_Statement_Text, 1, length, file) == length;
  // Closing flushes the buffer, and a full disk may show up only now. It is a statement of its own
  // so that the file is closed even after a short write. After CANNOT_WRITE a partial file may
  // remain.
  const bool closed = std::fclose(file) == 0;
  return written && closed ? LegalSave::SAVED : LegalSave::CANNOT_WRITE;
}

// kltouch FILE: creates FILE, so a test can tell that a command ran.  A shell-out helper.
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  FILE* f = std::fopen(argv[1], "w");
  if (f == nullptr) return 1;
  std::fputs("touched\n", f);
  return std::fclose(f) == 0 ? 0 : 1;
}

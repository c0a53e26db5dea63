// klargs FILE ARGS...: writes each ARG on a line of its own to FILE, so that a test can see
// how a command line was split.  A tool and shell-out helper.
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  FILE* f = std::fopen(argv[1], "w");
  if (f == nullptr) return 1;
  for (int i = 2; i < argc; i++) std::fprintf(f, "%s\n", argv[i]);
  return std::fclose(f) == 0 ? 0 : 1;
}

/* The floor of the benchmarks: answers every line read from standard input
   with one canned line, and does nothing else. */
#include <string.h>
#include <unistd.h>

#ifdef PARLINO_FLOOR_LINKED
void touchSharedLibraries(void);
#endif

static const char kAnswer[] = "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n";

int main(void) {
#ifdef PARLINO_FLOOR_LINKED
  touchSharedLibraries();
#endif
  static char buffer[1 << 16];
  ssize_t got;
  while ((got = read(0, buffer, sizeof buffer)) > 0) {
    const char* at = buffer;
    const char* end = buffer + got;
    while ((at = memchr(at, '\n', (size_t)(end - at))) != NULL) {
      if (write(1, kAnswer, sizeof kAnswer - 1) < 0) return 1;
      ++at;
    }
  }
  return 0;
}

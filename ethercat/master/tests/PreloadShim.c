/* A library a caller preloads into the raw-socket helper: loaded, it ends
 * the helper at once with status 42. Other programs are left alone. */
#define _GNU_SOURCE
#include <errno.h>
#include <string.h>
#include <unistd.h>

__attribute__((constructor)) static void EndTheHelper(void) {
  if (strcmp(program_invocation_short_name, "quillfen-rawsock") == 0) _exit(42);
}

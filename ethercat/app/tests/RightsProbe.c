/* Prints the effective capability set the process runs with, as
 * /proc/self/status gives it (hexadecimal), for the test of the right the
 * run command gives the raw-socket helper. Plain C on the C library alone,
 * as the helper. */
#include <stdio.h>
#include <string.h>

int main(void) {
  FILE* status = fopen("/proc/self/status", "r");
  if (status == NULL) return 1;
  char line[256];
  while (fgets(line, sizeof line, status) != NULL) {
    if (strncmp(line, "CapEff:", 7) != 0) continue;
    fputs(line + 7 + strspn(line + 7, " \t"), stdout);
    return 0;
  }
  return 1;
}

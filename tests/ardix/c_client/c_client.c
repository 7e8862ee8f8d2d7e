/* A client written in plain C against the public header: the functions that
 * need no analyzer answer as documented in a freshly loaded library. */
#include <stdio.h>

#include "ardix/ardix.h"

int main(void) {
  char record[56];
  int failures = 0;
  if (QvoZiravOvorGetDLLVersion() != 257) {
    fprintf(stderr, "version %d\n", (int)QvoZiravOvorGetDLLVersion());
    ++failures;
  }
  /* No history was requested yet. */
  if (QvoZiravOvorRetrieveDataChannelHistory(record) != ARDIX_ERR_HISTORY_END) {
    fprintf(stderr, "history not at its end after loading\n");
    ++failures;
  }
  if (QvoZiravOvorOpenKTR("a,b.ktr") != ARDIX_ERR_COMMAND) {
    fprintf(stderr, "comma in path was sent\n");
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}

/* Helper process of the open tests: opens the board setup given as its
 * argument with kx_openex and prints the result code. */
#include <stdio.h>

#include "dedoda.h"

int main(int argc, char** argv) {
  kx_handle* kx = NULL;
  int result = kx_openex(&kx, argc > 1 ? argv[1] : NULL, 1, 0, 0, 0);
  printf("%d\n", result);
  if (kx != NULL) kx_close(kx);
  return 0;
}

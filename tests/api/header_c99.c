/* Compiled as strict C99 with warnings as errors. */
#include <dedoda.h>

int dedoda_header_c99_probe(void) {
  kx_version v;
  v.version = KX_LIBRARY_VERSION;
  return (int)sizeof v + KX_OK + KX_QUERY_REQUEST;
}

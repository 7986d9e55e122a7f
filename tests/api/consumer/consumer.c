/* Uses the installed library: prints an error text and a device type name. */
#include <dedoda.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  const char* text = kx_geterrortext(NULL, KX_ERROR_PARAMETER);
  printf("%s\n%s\n", text, kx_devtype_name(KX_DEVTYPE_ORVIX));
  return strcmp(text, "KX_ERROR_PARAMETER. Parameter error.") == 0 ? 0 : 1;
}

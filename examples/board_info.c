/* board_info: opens a board and prints its type, serial number and firmware
 * versions.
 *
 *   board_info [SETUP]
 *
 * SETUP picks the board as for kx_openex(), e.g. "PCI,card:1"; without it the
 * library takes MORVANTEX or KALTRIX_CMD from the environment, else board 0.
 * Exit status: 0 when everything was read, 1 when a call failed (the failing
 * call and the library's text for its error code are on standard error). */
#include <stdio.h>

#include <dedoda.h>

/* Says which call failed and why; gives the exit status for a failure. */
static int report_failure(const char* call, int code) {
  fprintf(stderr, "board_info: %s failed: %d %s\n", call, code, kx_geterrortext(NULL, code));
  return 1;
}

int main(int argc, char** argv) {
  const char* setup = argc > 1 ? argv[1] : NULL;
  kx_handle* kx = NULL;
  int devtype = 0;
  int serial = 0;
  char current[128];
  char recommended[128];
  int status = 0;
  int code;

  /* kx_openex() says why an open failed; kx_open() would only give NULL. */
  code = kx_openex(&kx, setup, 1, 0, 0, 0);
  if (code != KX_OK) return report_failure("kx_openex", code);

  code = kx_query(kx, KX_QUERY_DEVTYPE, 0, &devtype);
  if (code == KX_OK)
    printf("Type:             %s (%d)\n", kx_devtype_name(devtype), devtype);
  else
    status = report_failure("kx_query(KX_QUERY_DEVTYPE)", code);

  code = kx_query(kx, KX_QUERY_SERIALNUMBER, 0, &serial);
  if (code == KX_OK)
    printf("Serial number:    %d\n", serial);
  else
    status = report_failure("kx_query(KX_QUERY_SERIALNUMBER)", code);

  /* KX_ERROR_FIRMWARE: both texts are written, and they differ. */
  code =
      kx_firmware_version(kx, current, (int)sizeof current, recommended, (int)sizeof recommended);
  if (code == KX_OK || code == KX_ERROR_FIRMWARE) {
    printf("Firmware:         %s\n", current);
    printf("Recommended:      %s%s\n", recommended,
           code == KX_ERROR_FIRMWARE ? " (the board's firmware differs)" : "");
  } else {
    status = report_failure("kx_firmware_version", code);
  }

  kx_close(kx);
  return status;
}

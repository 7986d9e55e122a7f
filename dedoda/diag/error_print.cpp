// Public entry points for error texts: look a text up, or print it on
// standard error. The handle is accepted for the API's shape but not used, so
// these work with a null or closed handle too.
#include <cstdio>

#include "dedoda.h"
#include "diag/error_text.h"

extern "C" {

KX_API const char* kx_geterrortext(kx_handle* /*kx*/, int code) { return kx::error_text(code); }

// Second name of the same lookup, kept for callers that use it.
KX_API const char* kx_errortext(kx_handle* kx, int code) { return kx_geterrortext(kx, code); }

KX_API int kx_errorprint(kx_handle* /*kx*/, int code) {
  const char* text = kx::error_text(code);
  if (text[0] != '\0') return std::fprintf(stderr, "%s\n", text);
  return std::fprintf(stderr, "Error code %d / 0x%x\n", code, static_cast<unsigned>(code));
}

}  // extern "C"

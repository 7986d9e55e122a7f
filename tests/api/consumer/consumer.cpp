// The same from C++17.
#include <dedoda.h>

#include <cstdio>
#include <cstring>

int main() {
  const char* text = kx_geterrortext(nullptr, KX_ERROR_KXNULL);
  std::printf("%s\n", text);
  // Exits with 0 only when the library's text for this error matches exactly.
  return std::strcmp(text, "KX_ERROR_KXNULL. Invalid KX handle.") == 0 ? 0 : 1;
}

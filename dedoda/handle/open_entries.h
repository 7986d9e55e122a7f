// The two forwarding entries of the open calls: kx_open reaches kx_openex
// through open_handle_ex, and a program may call kx_open through open_handle.
#pragma once

#include "dedoda.h"

namespace kx::sys {

int open_handle_ex(kx_handle** pkx, const char* setup, int openprogram, int opentype, int timeout,
                   int spare);
kx_handle* open_handle(const char* setup);

}  // namespace kx::sys

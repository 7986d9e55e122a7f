// Error texts of the library's error codes.
#pragma once

namespace kx {

// The constant text of an error code: the constant's name, a full stop and a
// sentence ("KX_ERROR_PARAMETER. Parameter error."), just the name for KX_OK
// and KX_ACTIVE, and "Sorry, no error text available." for any code without a
// row. Never null, never empty; the same code always yields the same pointer.
// Lock-free and allocation-free, so trace and error paths may call it.
const char* error_text(int code);

}  // namespace kx

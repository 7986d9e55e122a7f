# Our own targets build with warnings as errors; third-party code does not.
function(dedoda_strict target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    -Wcast-qual -Wformat=2 -Wundef)
  if(DEDODA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

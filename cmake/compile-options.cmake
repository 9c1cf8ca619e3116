# Warnings are errors everywhere; native test builds also run under ASan and UBSan.
option(VX_SANITIZE "Build native code with AddressSanitizer and UBSan" OFF)

add_compile_options(-Wall -Wextra -Werror)

if(WIN32)
  # Doubles are computed as doubles (SSE2), not in the x87's wider registers, so arithmetic such as
  # the version number's decimal count gives the same result at every optimisation level.
  add_compile_options(-msse2 -mfpmath=sse)
  # A bare Windows has no MinGW runtime DLLs: link everything in.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # No link time in the PE headers, so the same sources give the same launcher, engine and update .exe.
  add_link_options(-Wl,--no-insert-timestamp)
elseif(VX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

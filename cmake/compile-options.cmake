# Warnings are errors everywhere; native test builds also run under ASan and UBSan.
option(VX_SANITIZE "Build native code with AddressSanitizer and UBSan" OFF)

add_compile_options(-Wall -Wextra -Werror)

if(WIN32)
  # A bare Windows has no MinGW runtime DLLs: link everything in.
  add_link_options(-static -static-libgcc -static-libstdc++)
elseif(VX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

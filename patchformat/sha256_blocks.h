// SHA-256's compression function over whole 64-byte blocks: a portable version and, on x86 CPUs
// that have them, the SHA instructions, which hash several times faster. Game folders of many GiB
// are hashed on every build and every apply, so the difference is felt.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vxpatch::sha256_detail {

void compressPortable(uint32_t state[8], const uint8_t* blocks, size_t count);
// False when the CPU lacks the instructions; the state is then untouched.
bool compressHardware(uint32_t state[8], const uint8_t* blocks, size_t count);

}  // namespace vxpatch::sha256_detail

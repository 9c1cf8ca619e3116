// Runs of zero bytes for resource scripts, written as 4-byte numbers: a reserved block of a fixed
// size (see resources/product_block.h).
#pragma once

#define ZERO_16_BYTES 0L, 0L, 0L, 0L
#define ZERO_64_BYTES ZERO_16_BYTES, ZERO_16_BYTES, ZERO_16_BYTES, ZERO_16_BYTES
#define ZERO_256_BYTES ZERO_64_BYTES, ZERO_64_BYTES, ZERO_64_BYTES, ZERO_64_BYTES
#define ZERO_1024_BYTES ZERO_256_BYTES, ZERO_256_BYTES, ZERO_256_BYTES, ZERO_256_BYTES
#define ZERO_4096_BYTES ZERO_1024_BYTES, ZERO_1024_BYTES, ZERO_1024_BYTES, ZERO_1024_BYTES

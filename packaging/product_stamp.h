// Stamping a product into the copy of the launcher an update .exe carries: the reserved product
// block and, when the product names one, the icon, each overwritten in place.
#pragma once
#include <cstdint>
#include <vector>

#include "packaging/product_file.h"

namespace vxpack {

// The block as the launcher reads it (resources/product_block.h), PRODUCT_BLOCK_CAPACITY bytes.
std::vector<uint8_t> encodeProductBlock(const Product& product);

// Stamps `product` into a launcher's image and refreshes its PE checksum. Throws ProductError when
// the icon cannot be used, std::runtime_error when the image has no reserved product block.
void stampProduct(std::vector<uint8_t>& launcher, const Product& product);

}  // namespace vxpack

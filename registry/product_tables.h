// The products this launcher can update: three parallel tables, one row per product.
#pragma once

extern const int PRODUCT_COUNT;
extern const char* const productTitles[];
extern const char* const defaultFtpValues[];
extern const char* const defaultExeValues[];

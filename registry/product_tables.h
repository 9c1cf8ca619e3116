// The products this launcher can update: three parallel tables, one row per product, and the
// company key under SOFTWARE that holds their product keys.
#pragma once

#include "resources/product_block.h"

extern char companyKeyName[PRODUCT_COMPANY_MAX + 1];
extern char defaultFtpValue[PRODUCT_FTP_MAX + 1];
extern char defaultExeValue[PRODUCT_EXE_MAX + 1];

extern const int PRODUCT_COUNT;
extern const char* const productTitles[];
extern const char* const defaultFtpValues[];
extern const char* const defaultExeValues[];

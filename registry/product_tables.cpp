#include "registry/product_tables.h"

#include "launcher/launcher_state.h"

// The title is the one the launcher waits on and names in its messages, so it is taken from there.
const char* const productTitles[] = {PRODUCT_TITLE};
const char* const defaultFtpValues[] = {"NYYHNF51"};
const char* const defaultExeValues[] = {"VX_exe"};

const int PRODUCT_COUNT = sizeof productTitles / sizeof productTitles[0];

// A row added to one table but not the others would pick defaults from the wrong product.
static_assert(sizeof productTitles == sizeof defaultFtpValues, "product tables differ in length");
static_assert(sizeof productTitles == sizeof defaultExeValues, "product tables differ in length");

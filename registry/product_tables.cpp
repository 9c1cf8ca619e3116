#include "registry/product_tables.h"

#include "launcher/launcher_state.h"

// Built in; patchkit may stamp other values into the launcher's resources, read at start.
char companyKeyName[PRODUCT_COMPANY_MAX + 1] = "Quorvane";
char defaultFtpValue[PRODUCT_FTP_MAX + 1] = "NYYHNF51";
char defaultExeValue[PRODUCT_EXE_MAX + 1] = "VX_exe";

// The title is the one the launcher waits on and names in its messages, so it is taken from there.
const char* const productTitles[] = {productTitle};
const char* const defaultFtpValues[] = {defaultFtpValue};
const char* const defaultExeValues[] = {defaultExeValue};

const int PRODUCT_COUNT = sizeof productTitles / sizeof productTitles[0];

// A row added to one table but not the others would pick defaults from the wrong product.
static_assert(sizeof productTitles == sizeof defaultFtpValues, "product tables differ in length");
static_assert(sizeof productTitles == sizeof defaultExeValues, "product tables differ in length");

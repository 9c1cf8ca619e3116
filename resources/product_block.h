// The launcher's per-game values as one fixed-size RCDATA resource that patchkit overwrites in
// place in the copy it packages, so no section of the image has to be rebuilt. Read by the
// launcher at start, written by patchkit, and reserved (all zero) in launcher.rc; only
// preprocessor definitions, so that the resource compiler can read it too.
//
// Layout, little-endian: the 8 bytes PRODUCT_BLOCK_MAGIC (its text and a zero); the version to
// record, an IEEE 754 double; then PRODUCT_BLOCK_TEXT_COUNT zero-terminated texts in this order:
// title, company, FTP default, EXE default (the App Paths name), the warning policy's file names
// (PRODUCT_WARNING_FILE_COUNT, rows in order), the release notes (PRODUCT_NOTE_COUNT); zero bytes
// up to PRODUCT_BLOCK_CAPACITY. A block without the magic leaves the built-in values in force.
#pragma once

#define PRODUCT_BLOCK_NAME "PRODUCT"
#define PRODUCT_BLOCK_CAPACITY 8192
#define PRODUCT_BLOCK_MAGIC "VXPROD1"
#define PRODUCT_BLOCK_MAGIC_SIZE 8
#define PRODUCT_BLOCK_TEXTS_OFFSET 16

#define PRODUCT_WARNING_FILE_COUNT 9
#define PRODUCT_NOTE_COUNT 7
#define PRODUCT_BLOCK_TEXT_COUNT (4 + PRODUCT_WARNING_FILE_COUNT + PRODUCT_NOTE_COUNT)

// Longest texts, in bytes without the terminator. Title and company make up the product key
// path, which with its version subkey must stay within MAX_PATH; the EXE default is one registry
// key name below App Paths (at most 255); FTP fills its 261-byte field.
#define PRODUCT_TITLE_MAX 100
#define PRODUCT_COMPANY_MAX 100
#define PRODUCT_FTP_MAX 260
#define PRODUCT_EXE_MAX 200
#define PRODUCT_WARNING_FILE_MAX 100
// The version to record: below this, with at most this many decimal places, so that counting
// them stays far from the count's 32-bit limit.
#define PRODUCT_VERSION_LIMIT 100000
#define PRODUCT_VERSION_PLACES 4
// A note slot of the INTRO dialog holds three or four lines of about ninety characters.
#define PRODUCT_NOTE_MAX 400

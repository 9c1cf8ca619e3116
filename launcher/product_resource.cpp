#include "launcher/product_resource.h"

#include <string.h>

#include "dialogs/intro_dialog.h"
#include "engine/warning_policy.h"
#include "launcher/launcher_state.h"
#include "registry/product_tables.h"
#include "registry/version_record.h"

static const int FIRST_WARNING_TEXT = 4;
static const int FIRST_NOTE_TEXT = FIRST_WARNING_TEXT + PRODUCT_WARNING_FILE_COUNT;

// The field that the block's text number `index` goes into, and its size with the terminator.
static char* TextField(int index, size_t* size) {
  if (index >= FIRST_NOTE_TEXT) {
    *size = sizeof releaseNotes[0];
    return releaseNotes[index - FIRST_NOTE_TEXT];
  }
  if (index >= FIRST_WARNING_TEXT) {
    *size = sizeof warningFileNames[0];
    return warningFileNames[index - FIRST_WARNING_TEXT];
  }
  char* const fields[] = {productTitle, companyKeyName, defaultFtpValue, defaultExeValue};
  const size_t sizes[] = {sizeof productTitle, sizeof companyKeyName, sizeof defaultFtpValue, sizeof defaultExeValue};
  *size = sizes[index];
  return fields[index];
}

static const char* FindBlock(HINSTANCE instance) {
  HRSRC found = FindResourceExA(instance, RT_RCDATA, PRODUCT_BLOCK_NAME, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (found == nullptr || SizeofResource(instance, found) < PRODUCT_BLOCK_CAPACITY) return nullptr;
  HGLOBAL loaded = LoadResource(instance, found);
  return loaded == nullptr ? nullptr : static_cast<const char*>(LockResource(loaded));
}

// Finds every text of the block, each ending within the block and fitting its field.
static int LocateTexts(const char* block, const char* texts[PRODUCT_BLOCK_TEXT_COUNT]) {
  const char* next = block + PRODUCT_BLOCK_TEXTS_OFFSET;
  const char* end = block + PRODUCT_BLOCK_CAPACITY;
  for (int i = 0; i < PRODUCT_BLOCK_TEXT_COUNT; ++i) {
    const char* terminator = static_cast<const char*>(memchr(next, '\0', end - next));
    size_t size;
    TextField(i, &size);
    if (terminator == nullptr || static_cast<size_t>(terminator - next) >= size) return 0;
    texts[i] = next;
    next = terminator + 1;
  }
  return 1;
}

int LoadProductResource(HINSTANCE instance) {
  const char* block = FindBlock(instance);
  if (block == nullptr || memcmp(block, PRODUCT_BLOCK_MAGIC, PRODUCT_BLOCK_MAGIC_SIZE) != 0) {
    return 0;
  }
  double version;
  memcpy(&version, block + PRODUCT_BLOCK_MAGIC_SIZE, sizeof version);
  const char* texts[PRODUCT_BLOCK_TEXT_COUNT];
  // Checked whole before anything is taken: a half-stamped product would mix two games.
  if (!(version >= 0 && version < PRODUCT_VERSION_LIMIT) || !LocateTexts(block, texts)) return 0;
  NEW_VERSION_NUMBER = version;
  for (int i = 0; i < PRODUCT_BLOCK_TEXT_COUNT; ++i) {
    size_t size;
    char* field = TextField(i, &size);
    // Zero behind the text: the locator stores whole fields, so no built-in byte may linger.
    memset(field, 0, size);
    strcpy(field, texts[i]);
  }
  return 1;
}

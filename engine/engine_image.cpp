#include "engine/engine_image.h"

#include "engine/patch_engine.h"

bool FindEngineImage(HMODULE module, const BYTE** image, DWORD* length) {
  HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(ENGINE_RESOURCE_ID), MAKEINTRESOURCEA(ENGINE_RESOURCE_TYPE));
  if (!info) return false;
  // A loaded resource lives as long as its module; 32-bit Windows has nothing to free.
  HGLOBAL data = LoadResource(module, info);
  const BYTE* bytes = data ? static_cast<const BYTE*>(LockResource(data)) : nullptr;
  DWORD size = SizeofResource(module, info);
  if (!bytes || size < 4) return false;
  DWORD claimed = DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24;
  if (claimed > size - 4) return false;
  *image = bytes + 4;
  *length = claimed;
  return true;
}

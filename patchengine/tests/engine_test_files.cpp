/*
 * Measures files and builds Windows paths to the fixtures, whose folder an environment variable
 * names; a missing file or variable throws.
 */
#include "patchengine/tests/engine_test_files.h"

#include <cstdlib>
#include <stdexcept>

namespace engine_test {

uint64_t fileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) throw std::runtime_error("no such file");
  // Widened before the shift, as shifting a 32-bit value by 32 is undefined.
  return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::wstring fixtureFolder() {
  const char* folder = std::getenv("VX_ENGINE_FIXTURES");
  if (folder == nullptr) throw std::runtime_error("VX_ENGINE_FIXTURES is not set");
  // Wine shows the Linux root as drive Z:.
  std::wstring path = L"Z:";
  // /tmp/fx becomes Z:\tmp\fx. Going through unsigned char keeps bytes above 127 from being
  // sign-extended.
  for (const char* c = folder; *c; ++c) path += *c == '/' ? L'\\' : wchar_t(static_cast<unsigned char>(*c));
  return path;
}

std::wstring fixture(const std::wstring& name) { return fixtureFolder() + L"\\" + name; }

}  // namespace engine_test

#include "patchengine/tests/engine_test_files.h"

#include <cstdlib>
#include <stdexcept>

namespace engine_test {

std::wstring ownExecutable() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

std::wstring besideTestProgram(const std::wstring& name) {
  std::wstring self = ownExecutable();
  return self.substr(0, self.rfind(L'\\') + 1) + name;
}

uint64_t fileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) throw std::runtime_error("no such file");
  return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::vector<uint8_t> readFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a test file");
  std::vector<uint8_t> bytes(static_cast<size_t>(fileSize(path)));
  DWORD got = 0;
  BOOL ok = bytes.empty() || ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(file);
  if (!ok || got != bytes.size()) throw std::runtime_error("cannot read a test file");
  return bytes;
}

void writeFile(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create a test file");
  DWORD put = 0;
  BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(file);
  if (!ok || put != bytes.size()) throw std::runtime_error("cannot write a test file");
}

std::wstring fixtureFolder() {
  const char* folder = std::getenv("VX_ENGINE_FIXTURES");
  if (folder == nullptr) throw std::runtime_error("VX_ENGINE_FIXTURES is not set");
  // Wine shows the Linux root as drive Z:.
  std::wstring path = L"Z:";
  for (const char* c = folder; *c; ++c) path += *c == '/' ? L'\\' : wchar_t(static_cast<unsigned char>(*c));
  return path;
}

std::wstring fixture(const std::wstring& name) { return fixtureFolder() + L"\\" + name; }

}  // namespace engine_test

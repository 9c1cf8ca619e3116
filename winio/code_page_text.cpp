/*
 * Converts text between code pages, UTF-8 and UTF-16 through two helpers, one for each direction.
 * Widening reports failure as an empty optional, while narrowing gives an empty string. UTF-8
 * reaches the OEM page by way of UTF-16.
 */
#include "winio/code_page_text.h"

namespace vxwinio {

namespace {

std::optional<std::wstring> toWide(const std::string& text, UINT codePage, DWORD flags) {
  // The API treats a length of 0 as an error, so empty text is answered here and not mistaken for
  // a failure.
  if (text.empty()) return std::wstring();
  // With no output buffer the call only returns the length needed; the second call, with the same
  // flags, fills it.
  int n = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string fromWide(const std::wstring& wide, UINT codePage) {
  if (wide.empty()) return std::string();
  // CP_UTF8 refuses a default character; the OEM page gets '?' for what it cannot show.
  const char* fallback = codePage == CP_UTF8 ? nullptr : "?";
  int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, fallback, nullptr);
  if (n <= 0) return std::string();
  std::string text(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, fallback, nullptr);
  return text;
}

}  // namespace

std::optional<std::wstring> widenText(const std::string& text, UINT codePage) { return toWide(text, codePage, 0); }

// Without this flag, invalid bytes would be replaced or dropped instead of failing.
std::optional<std::wstring> utf8ToWide(const std::string& utf8) { return toWide(utf8, CP_UTF8, MB_ERR_INVALID_CHARS); }

std::string wideToUtf8(const std::wstring& wide) { return fromWide(wide, CP_UTF8); }

std::string wideToOem(const std::wstring& wide) { return fromWide(wide, CP_OEMCP); }

std::string utf8ToOem(const std::string& utf8) {
  auto wide = utf8ToWide(utf8);
  // Invalid UTF-8 gives one '?' for the whole text, not one for each bad byte.
  return wide ? wideToOem(*wide) : std::string("?");
}

}  // namespace vxwinio

// Conversions between the launcher's single-byte code pages, the patch's UTF-8 and the wide API.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

namespace vxwinio {

// Text in the given code page (CP_ACP, CP_OEMCP) as UTF-16; empty optional if it does not convert.
std::optional<std::wstring> widenText(const std::string& text, UINT codePage);

// UTF-8 as UTF-16; empty optional for invalid UTF-8.
std::optional<std::wstring> utf8ToWide(const std::string& utf8);
std::string wideToUtf8(const std::wstring& wide);

// What the launcher shows and matches: OEM bytes, characters without an OEM form as '?'.
std::string wideToOem(const std::wstring& wide);
std::string utf8ToOem(const std::string& utf8);

}  // namespace vxwinio

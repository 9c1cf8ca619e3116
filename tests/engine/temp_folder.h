// A fresh folder under the prefix's temporary folder, removed with everything in it at the end.
#pragma once
#include <string>

namespace engine_test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::wstring& path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

// Removes a file or a folder tree (clearing read-only attributes on the way); long paths work.
void removeTree(const std::wstring& path);

}  // namespace engine_test

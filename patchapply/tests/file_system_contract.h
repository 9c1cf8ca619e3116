// What every FileSystem implementation must do for the transaction to be right, as tests that run
// over the interface alone. The native tests instantiate them for PosixFileSystem; a Windows test
// program can link file_system_contract.cpp and instantiate them for its own implementation:
//
//   INSTANTIATE_TEST_SUITE_P(Win32, FileSystemContract, ::testing::Values(&makeMine));
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "patchapply/file_system.h"

namespace vxapply::testing {

// A file system rooted at a fresh empty folder, which goes away with the object.
using FreshFileSystem = std::unique_ptr<FileSystem> (*)();

class FileSystemContract : public ::testing::TestWithParam<FreshFileSystem> {
 protected:
  void SetUp() override { fs = GetParam()(); }
  void put(const std::string& path, const std::string& content);
  std::string get(const std::string& path);
  std::unique_ptr<FileSystem> fs;
};

}  // namespace vxapply::testing

// The per-game values read at start from the product block: kept as built when the block is only
// reserved or is malformed, all taken when it is stamped.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "dialogs/intro_dialog.h"
#include "engine/warning_policy.h"
#include "launcher/launcher_state.h"
#include "launcher/product_resource.h"
#include "registry/product_tables.h"
#include "registry/version_record.h"

namespace {

// Everything the block can replace, as text.
std::string Values() {
  std::string all = std::string(productTitle) + "|" + companyKeyName + "|" + defaultFtpValue + "|" + defaultExeValue +
                    "|" + std::to_string(NEW_VERSION_NUMBER);
  for (const auto& name : warningFileNames) all += "|" + std::string(name);
  for (const auto& note : releaseNotes) all += "|" + std::string(note);
  return all;
}

HMODULE Holder(const char* name) {
  HMODULE module = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  EXPECT_NE(module, nullptr) << name;
  return module;
}

TEST(ProductResource, AReservedOrMalformedBlockLeavesTheBuiltInValues) {
  const std::string builtIn = Values();
  EXPECT_EQ(std::string(productTitle), "Vantorix");
  EXPECT_EQ(NEW_VERSION_NUMBER, 1.87);
  // This program carries the launcher's own resources: the block as reserved in launcher.rc.
  EXPECT_EQ(LoadProductResource(GetModuleHandleA(nullptr)), 0);
  EXPECT_EQ(Values(), builtIn);
  HMODULE malformed = Holder("product_holder_malformed.dll");
  EXPECT_EQ(LoadProductResource(malformed), 0);
  EXPECT_EQ(Values(), builtIn);
  FreeLibrary(malformed);
}

TEST(ProductResource, AStampedBlockReplacesEveryValueAndEmptyRowsMatchNoFile) {
  HMODULE stamped = Holder("product_holder_stamped.dll");
  ASSERT_EQ(LoadProductResource(stamped), 1);
  FreeLibrary(stamped);
  EXPECT_EQ(Values(), "Brightmoor|Halvane Works|HW-BM|BM_exe|" + std::to_string(2.05) +
                          "|bmcore.dll||bmnet.dll|||||||Note one.||||||");
  EXPECT_EQ(ClassifyWarningFile("data\\BMCORE.DLL"), WARNING_ROW_GAME_CORE);
  EXPECT_EQ(ClassifyWarningFile("bmnet.dll"), 2);
  EXPECT_EQ(ClassifyWarningFile("vxshell.dll"), WARNING_ROW_UNLISTED);
  EXPECT_EQ(ClassifyWarningFile(""), WARNING_ROW_UNLISTED);
  // The whole field is rewritten: nothing of the longer built-in text stays behind the new one.
  for (size_t i = strlen(releaseNotes[0]); i < sizeof releaseNotes[0]; ++i) ASSERT_EQ(releaseNotes[0][i], 0) << i;
}

}  // namespace

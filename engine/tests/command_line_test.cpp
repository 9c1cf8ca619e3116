/*
 * Checks the text of the engine's command line, that bytes above ASCII pass through unconverted,
 * and the exact length at which building it is refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/engine_command_line.h"

TEST(EngineCommandLine, IsSwitchQuotedModuleAndTail) {
  char line[ENGINE_COMMAND_LINE_SIZE];
  ASSERT_TRUE(BuildEngineCommandLine(line, "C:\\Patch\\update.exe", "\"C:\\Games\\Demo\" "));
  EXPECT_EQ(std::string(line), "/z \"C:\\Patch\\update.exe\" \"C:\\Games\\Demo\" ");
  // That is 4 for the switch, blank and opening quote, 19 for the module path, 2 for the closing
  // quote and blank, and 16 for the tail.
  EXPECT_EQ(strlen(line), 41u);
}

TEST(EngineCommandLine, PassesBytesAboveAsciiUnchanged) {
  char line[ENGINE_COMMAND_LINE_SIZE];
  ASSERT_TRUE(BuildEngineCommandLine(line, "C:\\P\xe9\\u.exe", "\"C:\\G \x82\" "));
  EXPECT_EQ(std::string(line), "/z \"C:\\P\xe9\\u.exe\" \"C:\\G \x82\" ");
}

TEST(EngineCommandLine, RefusesWhatPasses519Characters) {
  struct Case {
    size_t moduleLength, tailLength;
    bool fits;
  };
  // The fixed parts take 6 characters, so 259 + 254 + 6 = 519 just fits, and one more leaves no
  // room for the terminator. In the last case the tail alone is longer than the buffer.
  const Case cases[] = {{259, 254, true}, {259, 255, false}, {200, 313, true}, {200, 314, false}, {1, 600, false}};
  for (const Case& c : cases) {
    std::string module(c.moduleLength, 'm');
    std::string tail(c.tailLength, 't');
    char line[ENGINE_COMMAND_LINE_SIZE];
    bool fits = BuildEngineCommandLine(line, module.c_str(), tail.c_str());
    EXPECT_EQ(fits, c.fits) << c.moduleLength << " + " << c.tailLength;
    if (fits) {
      EXPECT_EQ(strlen(line), 4 + c.moduleLength + 2 + c.tailLength);
    }
  }
}

/*
 * Tests how a file path is matched to a row of the warning table, and what each warning then does
 * to the run. The second test puts the file name and header into the launcher's global state,
 * calls DecideWarning while a helper answers the message box, and compares the box and the abort
 * flag with the table. That state lives on between the warnings of one case, which is how the
 * single tolerated shell warning is tested.
 */
#include "engine/warning_policy.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "box_answerer.h"
#include "launcher/launcher_state.h"

using vxdriver::BoxIcon;

TEST(WarningPolicy, ClassifiesByTheEndOfThePathFoldingOnlyAscii) {
  struct Case {
    const char* path;
    int row;
  };
  // A match needs no separator before the name, so "oldvxsim.dll" is row 0, while text after the
  // name gives 9. The bytes 0xc9 and 0xae are 'I' and '.' with the top bit set and must not match
  // them. The last literal is split because the hex escape would otherwise swallow the d of "dll".
  const Case cases[] = {
      {"vxsim.dll", 0},
      {"C:\\GAME\\VXSIM.DLL", 0},
      {"oldvxsim.dll", 0},
      {"data\\VxShell.dll", 1},
      {"lumo.inf", 2},
      {"x/lumweb2.dll", 3},
      {"LUMLAN2.DLL", 4},
      {"lumdial2.dll", 5},
      {"lumport2.dll", 6},
      {"docs\\relnotes.txt", 7},
      {"lumo2.dll", 8},
      {"sim.dll", 9},
      {"vxsim.dl", 9},
      {"vxsim.dll.bak", 9},
      {"", 9},
      {"readme.txt", 9},
      {"vxs\xc9m.dll", 9},
      {"vxsim\xae"
       "dll",
       9},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyWarningFile(c.path), c.row) << c.path;
}

namespace {

struct Warning {
  const char* file;
  const char* header;
  int answer;  // the button pressed when a box comes
  bool box;
  const char* caption;
  BoxIcon icon;
  std::vector<int> buttons;
  bool abortAfter;
};

// Must stay above CASES: Fatal and Asked copy these vectors while CASES is initialised, and that
// follows the order of definition within the file.
const std::vector<int> OK_ONLY = {IDOK};
const std::vector<int> OK_CANCEL = {IDOK, IDCANCEL};

// Each case is a run of warnings from a fresh start.
struct Case {
  const char* name;
  std::vector<Warning> warnings;
};

// The caption, icon and buttons are only fillers here, since the test looks at them only when a
// box is expected.
Warning Silent(const char* file, const char* header = "") {
  return {file, header, IDOK, false, "", BoxIcon::None, {}, false};
}
// The run is aborted although the only button is OK.
Warning Fatal(const char* file, const char* header, const char* caption) {
  return {file, header, IDOK, true, caption, BoxIcon::Warning, OK_ONLY, true};
}
Warning Asked(const char* file, int answer) {
  return {file, "", answer, true, "Patch Warning", BoxIcon::Warning, OK_CANCEL, answer == IDCANCEL};
}

const Case CASES[] = {
    {"core file", {Fatal("data\\vxsim.dll", "warning wpt0015:", "Patch Error - file \"data\\vxsim.dll\"")}},
    {"core file in capitals", {Fatal("DATA\\VXSIM.DLL", "", "Patch Error - file \"DATA\\VXSIM.DLL\"")}},
    {"name shown unconverted", {Fatal("d\\\x82vxsim.dll", "", "Patch Error - file \"d\\\x82vxsim.dll\"")}},
    {"shell 0015 twice",
     {Silent("data\\vxshell.dll", "warning wpt0015: a"),
      Fatal("data\\vxshell.dll", "warning wpt0015: b", "Patch Error - file \"data\\vxshell.dll\"")}},
    {"shell 0036 in capitals, then 0015",
     {Silent("vxshell.dll", "WARNING WPT0036:"),
      Fatal("vxshell.dll", "warning wpt0015:", "Patch Error - file \"vxshell.dll\"")}},
    {"shell pass used once, another file between",
     {Silent("vxshell.dll", "warning wpt0036:"), Silent("lumo.inf"),
      Fatal("vxshell.dll", "warning wpt0036:", "Patch Error - file \"vxshell.dll\"")}},
    {"shell, other header first", {Fatal("vxshell.dll", "warning wpt0099: c", "Patch Error - file \"vxshell.dll\"")}},
    {"shell, header of 15 characters", {Fatal("vxshell.dll", "warning wpt0015", "Patch Error - file \"vxshell.dll\"")}},
    {"shell, no header yet", {Fatal("vxshell.dll", "", "Patch Error - file \"vxshell.dll\"")}},
    {"silent files",
     {Silent("lumo.inf"), Silent("relnotes.txt"), Silent("lumo2.dll"), Silent("LUMWEB2.DLL"), Silent("x\\lumlan2.dll"),
      Silent("lumdial2.dll"), Silent("lumport2.dll")}},
    {"unlisted, OK goes on", {Asked("readme.txt", IDOK), Asked("data\\other.dll", IDOK)}},
    {"unlisted, Cancel stops", {Asked("readme.txt", IDCANCEL)}},
};

}  // namespace

TEST(WarningPolicy, DecidesEachWarningByItsFile) {
  for (const Case& c : CASES) {
    // Reset for each case and not for each warning, so a pass used by the first warning is still
    // used up at the second.
    shellWarningUsed = false;
    abortRequested = false;
    int n = 0;
    for (const Warning& w : c.warnings) {
      SCOPED_TRACE(std::string(c.name) + ", warning " + std::to_string(++n));
      strcpy(currentFileName, w.file);
      strcpy(warningHeader, w.header);
      std::string text = std::string("warning text on ") + w.file;
      vxdriver::MessageBoxView box = AnswerBoxDuring([&] { DecideWarning(text.c_str()); }, w.answer);
      // Checked before the box's details, which mean nothing when the wrong outcome leaves no box
      // to describe.
      ASSERT_EQ(box.window != nullptr, w.box);
      if (w.box) {
        EXPECT_EQ(box.caption, w.caption);
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.icon, w.icon) << vxdriver::nameOf(box.icon);
        EXPECT_EQ(box.buttons, w.buttons);
      }
      EXPECT_EQ(abortRequested, w.abortAfter);
    }
  }
}

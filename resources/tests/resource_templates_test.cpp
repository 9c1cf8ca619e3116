// The dialog templates as compiled into the program, read back field by field.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "dialogs/dialog_ids.h"

namespace {

// Serves both as the parsed result and as the expected row. The tests fill it by position, so
// reordering the fields silently changes what their rows mean.
struct Control {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  WORD id;
  std::string className;
  std::string text;
};

// Menu, class and caption are empty strings when the template has none, which is what the tests
// expect for INTRO.
struct Template {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  std::string menu;
  std::string className;
  std::string caption;
  WORD pointSize;
  std::string font;
  std::vector<Control> controls;
};

// Walks a DLGTEMPLATE (the classic form, as DIALOG writes it).
struct Reader {
  const BYTE* base;
  // Byte offset from base. Each read moves it forward, so the calls must follow the order of the
  // stored fields.
  size_t at;
  WORD Word() {
    WORD w;
    memcpy(&w, base + at, 2);
    at += 2;
    return w;
  }
  DWORD Dword() {
    DWORD d = Word();
    // The low word comes first: the words 0x0001 and 0x5001 give 0x50010001. Separate statements
    // fix the order of the two reads.
    return d | static_cast<DWORD>(Word()) << 16;
  }
  short Short() { return static_cast<short>(Word()); }
  std::string String() {
    std::string s;
    // Consumes the terminating zero too, leaving the offset on the next field. Each 16-bit
    // character is cut to its low byte, which keeps ASCII text intact.
    for (WORD c = Word(); c != 0; c = Word()) s += static_cast<char>(c);
    return s;
  }
  // A name or an ordinal; the predefined control classes come as ordinals 0x80 and up.
  std::string NameOrOrdinal() {
    // Peeked without moving on, since this word may already be the first character of a name. A
    // zero word goes through String() and yields an empty string.
    WORD first;
    memcpy(&first, base + at, 2);
    if (first != 0xFFFF) return String();
    Word();
    WORD ordinal = Word();
    switch (ordinal) {
      case 0x80:
        return "BUTTON";
      case 0x82:
        return "STATIC";
    }
    // Other ordinals stay recognisable in a failure message: 0x81 becomes "#129".
    return "#" + std::to_string(ordinal);
  }
  // Rounds up to a multiple of four: 18 becomes 20, while 20 stays. The offset stands in for the
  // address, which works because base itself is aligned.
  void AlignToDword() { at = (at + 3) & ~size_t(3); }
};

// Lets a class stored by name, such as "Static", compare equal to the capitals NameOrOrdinal()
// gives for ordinals. The unsigned cast matters because toupper is undefined for negative values
// other than EOF.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// Uses EXPECT because ASSERT only works in functions returning void. A missing template therefore
// comes back empty, and the caller's comparisons go on to fail as well.
Template LoadTemplate(const char* name) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceExA(module, MAKEINTRESOURCEA(5), name, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  EXPECT_NE(found, nullptr) << name << " is missing in language 1033";
  Template t{};
  if (found == nullptr) return t;
  Reader r{static_cast<const BYTE*>(LockResource(LoadResource(module, found))), 0};
  t.style = r.Dword();
  t.exStyle = r.Dword();
  // The control count is stored between the extended style and the position, so it has to be read
  // here although it is used only by the loop below.
  WORD count = r.Word();
  t.x = r.Short();
  t.y = r.Short();
  t.cx = r.Short();
  t.cy = r.Short();
  t.menu = r.NameOrOrdinal();
  t.className = r.NameOrOrdinal();
  t.caption = r.String();
  // Size and font are stored only when this style bit is set. Reading them regardless would
  // swallow the start of the first control.
  if (t.style & DS_SETFONT) {
    t.pointSize = r.Word();
    t.font = r.String();
  }
  for (WORD i = 0; i < count; ++i) {
    // Every control starts on a four-byte boundary, but the strings before it can end on any even
    // offset.
    r.AlignToDword();
    Control c;
    c.style = r.Dword();
    c.exStyle = r.Dword();
    c.x = r.Short();
    c.y = r.Short();
    c.cx = r.Short();
    c.cy = r.Short();
    c.id = r.Word();
    c.className = Upper(r.NameOrOrdinal());
    c.text = r.NameOrOrdinal();
    // The right side is evaluated first, so the offset has already passed the count word when the
    // count is added. A count of zero moves nothing further.
    r.at += r.Word();  // creation data
    t.controls.push_back(c);
  }
  return t;
}

// Compares by position, so the order of controls in the template is checked too. The size
// assertion comes first because the loop indexes both lists by the expected length.
void ExpectControls(const Template& t, const std::vector<Control>& expected) {
  ASSERT_EQ(t.controls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Control& got = t.controls[i];
    const Control& want = expected[i];
    SCOPED_TRACE("control " + std::to_string(i + 1) + ", id " + std::to_string(want.id));
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.className, want.className);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.cx, want.cx);
    EXPECT_EQ(got.cy, want.cy);
    EXPECT_EQ(got.style, want.style);
    EXPECT_EQ(got.exStyle, 0u);
  }
}

// Styles are compared whole, so the general window bits must be listed as well. SS_LEFT is zero
// and adds no bit of its own.
const DWORD NOTE_STYLE = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT;
const DWORD STATUS_STYLE = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER;

// WS_VISIBLE is absent from the expected style, so the dialog stays hidden until it is shown
// explicitly. Positions and sizes are in dialog units, which scale with the font, not in pixels.
TEST(ResourceTemplates, IntroIsTheReleaseNotesDialog) {
  Template t = LoadTemplate("INTRO");
  EXPECT_EQ(t.style, static_cast<DWORD>(WS_POPUP | DS_MODALFRAME | DS_SETFONT));
  EXPECT_EQ(t.exStyle, 0u);
  EXPECT_EQ(t.x, 0);
  EXPECT_EQ(t.y, 0);
  EXPECT_EQ(t.cx, 373);
  EXPECT_EQ(t.cy, 214);
  EXPECT_EQ(t.menu, "");
  EXPECT_EQ(t.className, "");
  EXPECT_EQ(t.caption, "");
  EXPECT_EQ(t.pointSize, 8);
  EXPECT_EQ(t.font, "MS Sans Serif");
  ExpectControls(
      t,
      {
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 105, 193, 50, 14, IDC_QUIT, "BUTTON", "Quit"},
          {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 202, 193, 50, 14, IDC_PROCEED, "BUTTON", "Proceed"},
          {NOTE_STYLE, 0, 7, 7, 359, 25, IDC_NOTE1, "STATIC", "Static"},
          {NOTE_STYLE, 0, 7, 30, 359, 30, IDC_NOTE2, "STATIC", "Static"},
          {NOTE_STYLE, 0, 7, 60, 359, 33, IDC_NOTE3, "STATIC", "Static"},
          {NOTE_STYLE, 0, 7, 83, 359, 25, IDC_NOTE4, "STATIC", "Static"},
          {NOTE_STYLE, 0, 7, 111, 359, 37, IDC_NOTE5, "STATIC", "Static"},
          {NOTE_STYLE, 0, 7, 144, 359, 25, IDC_NOTE6, "STATIC", "Static"},
          {NOTE_STYLE, 0, 7, 170, 359, 13, IDC_NOTE7, "STATIC", "Static"},
      });
}

// The progress bar row spells out its style because it lacks the WS_GROUP bit carried by the three
// centred text rows.
TEST(ResourceTemplates, StatusDlgIsTheProgressDialog) {
  Template t = LoadTemplate("STATUSDLG");
  EXPECT_EQ(t.style, static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));
  EXPECT_EQ(t.exStyle, 0u);
  EXPECT_EQ(t.x, 0);
  EXPECT_EQ(t.y, 0);
  EXPECT_EQ(t.cx, 288);
  EXPECT_EQ(t.cy, 95);
  EXPECT_EQ(t.menu, "");
  EXPECT_EQ(t.className, "");
  EXPECT_EQ(t.caption, "Status");
  EXPECT_EQ(t.pointSize, 8);
  EXPECT_EQ(t.font, "MS Sans Serif");
  ExpectControls(t, {
                        {STATUS_STYLE, 0, 4, 3, 280, 8, IDC_STATUS_LINE1, "STATIC", ""},
                        {STATUS_STYLE, 0, 4, 15, 280, 8, IDC_STATUS_LINE2, "STATIC", ""},
                        {STATUS_STYLE, 0, 0, 38, 284, 8, IDC_STATUS_TEXT, "STATIC", ""},
                        {WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 58, 59, 171, 8, IDC_PROGRESS_BAR, "STATIC", ""},
                    });
}

// Returning FALSE leaves each message to the dialog manager's default handling.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The dialog manager builds real windows from them: the controls exist with their classes.
TEST(ResourceTemplates, DialogsAreCreatedWithTheirControls) {
  struct Built {
    const char* name;
    std::vector<std::pair<int, const char*>> controls;
  };
  // A selection of controls per dialog is enough here, as the tests above compare the complete
  // lists.
  const Built dialogs[] = {
      {"INTRO", {{IDC_QUIT, "Button"}, {IDC_PROCEED, "Button"}, {IDC_NOTE1, "Static"}, {IDC_NOTE7, "Static"}}},
      {"STATUSDLG", {{IDC_STATUS_LINE1, "Static"}, {IDC_STATUS_TEXT, "Static"}, {IDC_PROGRESS_BAR, "Static"}}},
  };
  for (const Built& b : dialogs) {
    // Creates the dialog modeless, so the call returns at once and the test needs no message loop.
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), b.name, nullptr, PlainDialogProc, 0);
    ASSERT_NE(dialog, nullptr) << b.name;
    for (const auto& [id, className] : b.controls) {
      HWND control = GetDlgItem(dialog, id);
      ASSERT_NE(control, nullptr) << b.name << " " << id;
      char got[32];
      GetClassNameA(control, got, sizeof got);
      // Ignores case because window class names are case-insensitive.
      EXPECT_STRCASEEQ(got, className) << b.name << " " << id;
    }
    DestroyWindow(dialog);
  }
}

}  // namespace

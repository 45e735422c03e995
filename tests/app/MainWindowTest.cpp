// The real window: its menus, options, label, geometry and drop registration.
#include "app/MainWindow.h"

#include <gtest/gtest.h>
#include <ole2.h>

#include <cstdlib>

#include "app/AppUi.h"
#include "app/DpiScale.h"
#include "support/FileDialogAnswerer.h"
#include "support/TempDir.h"
#include "support/TestDataObject.h"
#include "support/WindowTest.h"
#include "win/GdiOwners.h"
#include "win/Handles.h"
#include "win/TextConversion.h"

namespace {

class MainWindowTest : public WindowTest {
 protected:
  // SendMessageW returns only once the window has handled the command, so its effect can be
  // checked right after.
  void command(Command item) {
    SendMessageW(window_.handle(), WM_COMMAND, static_cast<WPARAM>(item), 0);
  }
};

struct MenuEntry {
  std::string text;  // UTF-8; "-" for a separator
  UINT state;        // MF_GRAYED, MF_CHECKED bits
};

// Reads the menu item by item, by position. Separators become "-" with no state, and any other
// state is narrowed to its grayed and checked bits so the comparison ignores other flags.
std::vector<MenuEntry> entriesOf(HMENU menu) {
  std::vector<MenuEntry> entries;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[256] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    const std::string utf8 = wideToUtf8(text);
    if (state & MF_SEPARATOR)
      entries.push_back({"-", 0});
    else
      entries.push_back({utf8, state & (MF_GRAYED | MF_CHECKED)});
  }
  return entries;
}

// This operator and PrintTo let gtest compare and print vectors of entries.
bool operator==(const MenuEntry& a, const MenuEntry& b) {
  return a.text == b.text && a.state == b.state;
}

void PrintTo(const MenuEntry& entry, std::ostream* out) {
  *out << "{" << entry.text << ", " << entry.state << "}";
}

// Also run under an English locale (tests/CMakeLists.txt): the menus are built from UTF-16 texts
// and read the same under any code page.
TEST_F(MainWindowTest, MenusHaveTheirTextsStatesAndMnemonics) {
  // When the variable is set, the process must really run under that ANSI code page; otherwise the
  // check is skipped.
  if (const char* codePage = std::getenv("VELLUMIX_EXPECTED_CODE_PAGE")) {
    ASSERT_EQ(GetACP(), std::strtoul(codePage, nullptr, 10));
  }
  const HMENU bar = GetMenu(window_.handle());
  // This is an ASSERT because top[0] and top[1] are read below.
  ASSERT_EQ(GetMenuItemCount(bar), 2);
  const auto top = entriesOf(bar);
  EXPECT_EQ(top[0].text, "程序 (&P)");
  EXPECT_EQ(top[1].text, "选项 (&O)");

  const auto program = entriesOf(GetSubMenu(bar, 0));
  const std::vector<MenuEntry> programExpected = {
      {"打开书籍文件... (&O)\tCtrl+O", 0},
      {"-", 0},
      {"Vellumix " VELLUMIX_VERSION " · 版权所有 2026 Vellumix 开发团队", MF_GRAYED},
      {"-", 0},
      {"关于... (&A)", 0},
      {"帮助... (&H)", 0}};
  EXPECT_EQ(program, programExpected);

  const auto options = entriesOf(GetSubMenu(bar, 1));
  const std::vector<MenuEntry> expected = {{"导出篇章目录 (&C)", 0},
                                           {"-", 0},
                                           {"在文件名中附加编号 (&N)", 0},
                                           {"导出的文件名将会形如：1. 文件名.txt", MF_GRAYED}};
  EXPECT_EQ(options, expected);
}

// The options come from the menu check marks, so a toggle sent as a command and a direct
// setChecked are both seen through AppUi.
TEST_F(MainWindowTest, OptionsToggleAndTheEngineReadsThem) {
  AppUi ui(window_, {});
  EXPECT_FALSE(ui.options().exportChapterList);
  EXPECT_FALSE(ui.options().numberFileNames);
  command(Command::ToggleChapterList);
  EXPECT_TRUE(ui.options().exportChapterList);
  EXPECT_FALSE(ui.options().numberFileNames);
  command(Command::ToggleNumbering);
  EXPECT_TRUE(ui.options().numberFileNames);
  command(Command::ToggleChapterList);
  EXPECT_FALSE(ui.options().exportChapterList);
  // The two options are independent: turning the chapter list off leaves numbering checked.
  EXPECT_TRUE(window_.isChecked(Command::ToggleNumbering));
  window_.setChecked(Command::ToggleNumbering, false);
  EXPECT_FALSE(ui.options().numberFileNames);
}

// The label covers the window and shows all of its text, in characters 19 pixels high at 96 DPI.
TEST_F(MainWindowTest, LabelShowsItsWholeTextAcrossTheWindow) {
  wchar_t text[256] = {};
  GetWindowTextW(window_.label(), text, 256);
  const std::wstring label = text;
  EXPECT_EQ(label, L"\r\n\r\n拖到这里\r\n\r\n（只接受 db 和 pwb 文件）");

  RECT client{}, area{};
  GetClientRect(window_.handle(), &client);
  GetClientRect(window_.label(), &area);
  // A client rect always starts at 0,0, so matching right and bottom means the label fills the
  // window's client area.
  EXPECT_EQ(area.right, client.right);
  EXPECT_EQ(area.bottom, client.bottom);

  const WindowDc dc(window_.label());
  // The label's font is selected into its DC so that the metrics and extents below are measured in
  // it.
  const SelectedObject font(dc.get(), window_.labelFont());
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc.get(), &metrics);
  // Height minus internal leading is the character height, so this is 19 at 96 DPI and 38 at 192.
  EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading,
            scaleForDpi(19, dpiOfWindow(window_.handle())));
  int lines = 0;
  // Splits on CRLF, and a missing separator gives the text's end. Because the label starts with
  // two CRLF pairs, the split gives "", "", the prompt, "" and the note: 5 lines. Stepping past
  // the last end pushes start beyond the size, which ends the loop.
  for (size_t start = 0; start <= label.size(); ++lines) {
    const size_t end = std::min(label.find(L"\r\n", start), label.size());
    SIZE extent{};
    GetTextExtentPoint32W(dc.get(), label.c_str() + start, static_cast<int>(end - start), &extent);
    EXPECT_LE(extent.cx, area.right) << "line " << lines;
    start = end + 2;
  }
  EXPECT_EQ(lines, 5);
  // All five lines at full height must fit inside the label's height.
  EXPECT_LE(lines * metrics.tmHeight, area.bottom);
}

TEST_F(MainWindowTest, GeometryIsScaledToTheWindowsDpi) {
  const UINT dpi = dpiOfWindow(window_.handle());
  RECT outer{};
  GetWindowRect(window_.handle(), &outer);
  // These are the 96-DPI sizes (50, 50, 380, 250), scaled to the window's DPI.
  EXPECT_EQ(outer.left, scaleForDpi(50, dpi));
  EXPECT_EQ(outer.top, scaleForDpi(50, dpi));
  EXPECT_EQ(outer.right - outer.left, scaleForDpi(380, dpi));
  EXPECT_EQ(outer.bottom - outer.top, scaleForDpi(250, dpi));

  // Moving to a monitor at 200 %.
  const RECT suggested{100, 100, 100 + 760, 100 + 500};
  // The window sends itself this message at 192 DPI (200 %) along with a suggested rect of 760 by
  // 500, twice 380 by 250. The window must take that rect as given and rebuild the font at -38,
  // twice -19, where a negative height is character height.
  SendMessageW(window_.handle(), WM_DPICHANGED, MAKEWPARAM(192, 192),
               reinterpret_cast<LPARAM>(&suggested));
  GetWindowRect(window_.handle(), &outer);
  EXPECT_EQ(outer.right - outer.left, 760);
  EXPECT_EQ(outer.bottom - outer.top, 500);
  LOGFONTW font{};
  GetObjectW(window_.labelFont(), sizeof font, &font);
  EXPECT_EQ(font.lfHeight, -38);
  RECT client{}, label{};
  GetClientRect(window_.handle(), &client);
  GetClientRect(window_.label(), &label);
  EXPECT_EQ(label.right, client.right);
}

TEST_F(MainWindowTest, DropTargetIsRegisteredOnceAtATime) {
  DropTarget& target = window_.dropTarget();
  // Registering returns false while the window is already registered. Revoking twice is harmless,
  // and after a revoke the next register succeeds.
  EXPECT_FALSE(target.registerDropTarget(window_.handle()));  // registered at creation
  target.revokeDropTarget(window_.handle());
  target.revokeDropTarget(window_.handle());
  EXPECT_TRUE(target.registerDropTarget(window_.handle()));
  EXPECT_FALSE(target.registerDropTarget(window_.handle()));
}

// The drop returns at once; its export runs on a thread of its own afterwards, while the window
// answers and takes no further drop.
TEST_F(MainWindowTest, DropRunsItsExportAfterTheDragWithNoDropsMeanwhile) {
  IDropTarget& target = window_.dropTarget();
  std::vector<std::wstring> dropped;
  // Manual-reset events, both unsignalled: the runner signals "exporting", then blocks on
  // "release" for up to 10 s, so the test can act while an export is under way.
  const UniqueHandle exporting(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  window_.setExportRunner([&](const std::wstring& text, ExportUi&, std::stop_token) {
    dropped.push_back(text);
    SetEvent(exporting.get());
    WaitForSingleObject(release.get(), 10000);
  });
  auto* data = TestDataObject::files({L"C:\\book.db"});
  DWORD effect = DROPEFFECT_COPY;
  target.DragEnter(data, MK_LBUTTON, POINTL{60, 60}, &effect);
  target.Drop(data, MK_LBUTTON, POINTL{60, 60}, &effect);
  data->Release();
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_TRUE(window_.exportUnderWay());
  EXPECT_EQ(WaitForSingleObject(exporting.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the export starts once the drag source is let go";
  MSG message;
  // Dispatches messages while waiting, so the window keeps handling them until the runner has
  // started.
  while (WaitForSingleObject(exporting.get(), 0) != WAIT_OBJECT_0) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(5);
  }
  // The window answers while the export runs, and refuses another drop.
  DWORD_PTR answer = 0;
  // A nonzero result means the window answered within a second while the export was blocked.
  EXPECT_NE(SendMessageTimeoutW(window_.handle(), WM_NULL, 0, 0, SMTO_NORMAL, 1000, &answer), 0);
  auto* other = TestDataObject::files({L"C:\\other.db"});
  DWORD effectDuringExport = DROPEFFECT_COPY;
  target.DragEnter(other, MK_LBUTTON, POINTL{60, 60}, &effectDuringExport);
  target.DragLeave();
  other->Release();
  EXPECT_EQ(effectDuringExport, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_FALSE(window_.startExport(L"C:\\third.db"));
  SetEvent(release.get());
  EXPECT_TRUE(waitForExportToEnd());
  EXPECT_EQ(dropped, std::vector<std::wstring>{L"C:\\book.db"});
  // A false result means the target is registered once more after the export.
  EXPECT_FALSE(window_.dropTarget().registerDropTarget(window_.handle()))
      << "registered again afterwards";
}

// The Open item (Ctrl+O): the system's file dialog, owned by the window; the chosen file goes
// the way a dropped one goes, Cancel does nothing, and during an export the item does nothing.
TEST_F(MainWindowTest, OpenItemHandsTheChosenFileOnAsADrop) {
  const TempDir dir(L"书 😀 한");
  writeFileBytes(dir / L"春秋.db", "x");
  std::vector<std::wstring> exported;
  // This event starts signalled, so in the case loop each export returns at once. The ResetEvent
  // below makes the later export block.
  const UniqueHandle release(CreateEventW(nullptr, TRUE, TRUE, nullptr));
  window_.setExportRunner([&](const std::wstring& dropped, ExportUi&, std::stop_token) {
    exported.push_back(dropped);
    WaitForSingleObject(release.get(), 10000);
  });
  const struct {
    const char* name;
    std::optional<std::wstring> answer;
    std::vector<std::wstring> exported;
  } cases[] = {{"a book", dir / L"春秋.db", {dir / L"春秋.db"}}, {"cancelled", std::nullopt, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exported.clear();
    const FileDialogAnswerer answerer(GetCurrentProcessId(), L"选择要导出的书籍", c.answer);
    command(Command::Open);
    // The dialog runs inside the command's SendMessageW, so it has been answered by the time
    // command returns.
    EXPECT_TRUE(answerer.answeredWithin(0));
    EXPECT_EQ(answerer.owner(), window_.handle());
    EXPECT_TRUE(waitForExportToEnd());
    EXPECT_EQ(exported, c.exported);
  }
  ResetEvent(release.get());
  ASSERT_TRUE(window_.startExport(dir / L"春秋.db"));
  {
    const FileDialogAnswerer answerer(GetCurrentProcessId(), L"选择要导出的书籍", std::nullopt);
    command(Command::Open);
    // While an export is blocked, the command must not show the dialog within a second.
    EXPECT_FALSE(answerer.answeredWithin(1000)) << "the dialog showed during an export";
  }
  SetEvent(release.get());
  EXPECT_TRUE(waitForExportToEnd());
}

}  // namespace

// The window's menu as data.
#include "app/MenuTable.h"

#include <array>
#include <string_view>

#include "app/UserTexts.h"

// Order matters: each level-0 entry opens a menu, and the level-1 entries after it fill that menu.
std::span<const MenuItemSpec> menuTable() {
  // The 12 must equal the number of entries listed; any left over would be zeroed into a level-0
  // item with a null text.
  static const std::array<MenuItemSpec, 12> kItems = {{
      {texts::kProgramMenu, 0, false, Command::None},
      {texts::kOpenItem, 1, false, Command::Open},
      {L"-", 1, false, Command::None},
      {texts::kAttribution, 1, true, Command::None},
      {L"-", 1, false, Command::None},
      {texts::kAboutItem, 1, false, Command::About},
      {texts::kHelpItem, 1, false, Command::Help},
      {texts::kOptionsMenu, 0, false, Command::None},
      {texts::kChapterListItem, 1, false, Command::ToggleChapterList},
      {L"-", 1, false, Command::None},
      {texts::kNumberingItem, 1, false, Command::ToggleNumbering},
      {texts::kNumberingExample, 1, true, Command::None},
  }};
  return kItems;
}

HMENU buildMenuBar() {
  const HMENU bar = CreateMenu();
  HMENU current = nullptr;
  for (const auto& item : menuTable()) {
    if (item.level == 0) {
      current = CreatePopupMenu();
      // Later level-1 entries go into this popup, so the table must begin at level 0.
      AppendMenuW(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(current), item.text);
      continue;
    }
    // Compared by content, not by pointer.
    if (std::wstring_view(item.text) == L"-") {
      AppendMenuW(current, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    // The Command value is the ID that WM_COMMAND reports; greyed entries carry None.
    AppendMenuW(current, item.greyed ? MF_STRING | MF_GRAYED : MF_STRING,
                static_cast<UINT_PTR>(item.command), item.text);
  }
  return bar;
}

UniqueAccelerators createAccelerators() {
  // Open shares its ID with the menu item, so Ctrl+O and the item reach the same command.
  ACCEL keys[] = {
      {FVIRTKEY, VK_ESCAPE, static_cast<WORD>(Command::Stop)},
      {FVIRTKEY | FCONTROL, 'O', static_cast<WORD>(Command::Open)},
  };
  return UniqueAccelerators(CreateAcceleratorTableW(keys, static_cast<int>(std::size(keys))));
}

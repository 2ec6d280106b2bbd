#pragma once
// A window's context menu: a desktop program's, not a browser's. No Back, Forward,
// Stop or Reload, nothing for links, images or media.

#include <webkit2/webkit2.h>

#include <vector>

namespace host::detail {

// Whether a window's context menu keeps the engine's item `action`: in an editable
// field (`editable`) its editing items (cut, copy, paste, delete, select all, emoji,
// Unicode characters, input methods, spelling), elsewhere Copy, which the engine
// offers over selected text; and Inspect Element when the window has developer tools
// (`devtools`). An item with a submenu goes or stays with the whole submenu.
bool menu_keeps(WebKitContextMenuAction action, bool editable, bool devtools);

// One entry of a menu as the filter sees it: an item it keeps, one it drops, or a
// separator.
enum class MenuEntry { kept, dropped, separator };

// Which of a menu's entries, in order, stay: the items kept, and a separator only
// where it stands between two of them (none leading, trailing or doubled).
std::vector<bool> entries_shown(const std::vector<MenuEntry>& entries);

// Filters the context menu of `view` by menu_keeps; where nothing is left, no menu
// opens. The same for a menu asked for by the pointer, the Menu key or Shift+F10.
void limit_context_menu(WebKitWebView* view);

}  // namespace host::detail

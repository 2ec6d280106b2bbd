// The context menu of a window's web view keeps its editing items and little else.
#include "context_menu.h"

#include <cstddef>

namespace host::detail {

bool menu_keeps(WebKitContextMenuAction action, bool editable, bool devtools) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
      return true;  // in a field, or over selected text elsewhere
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
      return editable;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
      return devtools;
    default:
      return false;
  }
}

std::vector<bool> entries_shown(const std::vector<MenuEntry>& entries) {
  std::vector<bool> shown(entries.size(), false);
  // The separator waiting for a kept item after it, once a kept item came before it.
  std::ptrdiff_t separator = -1;
  bool item_before = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] == MenuEntry::separator) {
      if (item_before && separator < 0) separator = std::ptrdiff_t(i);
    } else if (entries[i] == MenuEntry::kept) {
      if (separator >= 0) shown[std::size_t(separator)] = true;
      separator = -1;
      item_before = true;
      shown[i] = true;
    }
  }
  return shown;
}

namespace {

// The engine's menu as it would open, trimmed; TRUE (no menu at all) where nothing is
// left. The menu holds its items until they are removed, each once.
gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                         gpointer) {
  const bool editable = webkit_hit_test_result_context_is_editable(hit);
  const bool devtools = webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view));
  std::vector<WebKitContextMenuItem*> items;
  std::vector<MenuEntry> entries;
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    items.push_back(item);
    if (webkit_context_menu_item_is_separator(item))
      entries.push_back(MenuEntry::separator);
    else if (menu_keeps(webkit_context_menu_item_get_stock_action(item), editable, devtools))
      entries.push_back(MenuEntry::kept);
    else
      entries.push_back(MenuEntry::dropped);
  }
  const std::vector<bool> shown = entries_shown(entries);
  bool any = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (shown[i])
      any = true;
    else
      webkit_context_menu_remove(menu, items[i]);
  }
  return any ? FALSE : TRUE;
}

}  // namespace

void limit_context_menu(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace host::detail

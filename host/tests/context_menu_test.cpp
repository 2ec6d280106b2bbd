// What a window's context menu keeps of the engine's, and how its separators are
// tidied once items have gone.
#include "context_menu.h"

#include <gtest/gtest.h>

namespace {

using host::detail::entries_shown;
using host::detail::menu_keeps;
using host::detail::MenuEntry;

// One row per engine action; Copy is the only action kept both in a field and elsewhere, and
// Inspect Element the only one kept only with devtools.
struct ActionCase {
  WebKitContextMenuAction action;
  bool in_field, elsewhere, inspect_only;  // kept in a field, kept elsewhere, kept only with devtools
};

// Each action is checked with devtools off and on: an inspect_only action is kept in both places
// only when devtools are on, and every other action's answer is the same either way.
TEST(ContextMenu, KeepsEditingItemsInFieldsCopyElsewhereAndInspectWithDevtools) {
  const ActionCase cases[] = {
      {WEBKIT_CONTEXT_MENU_ACTION_CUT, true, false, false},
      {WEBKIT_CONTEXT_MENU_ACTION_COPY, true, true, false},
      {WEBKIT_CONTEXT_MENU_ACTION_PASTE, true, false, false},
      {WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, true, false, false},
      {WEBKIT_CONTEXT_MENU_ACTION_DELETE, true, false, false},
      {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, true, false, false},
      {WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI, true, false, false},
      {WEBKIT_CONTEXT_MENU_ACTION_UNICODE, true, false, false},
      {WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS, true, false, false},
      {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, true, false, false},
      {WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING, true, false, false},
      {WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, false, false, true},
      {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, false, false, false},
      {WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, false, false, false},
      {WEBKIT_CONTEXT_MENU_ACTION_STOP, false, false, false},
      {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, false, false, false},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, false, false, false},
      {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, false, false, false},
      {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, false, false, false},
      {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, false, false, false},
      {WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, false, false, false},
      {WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY, false, false, false},
      {WEBKIT_CONTEXT_MENU_ACTION_CUSTOM, false, false, false},
      {WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "action " << int(c.action));
    for (bool devtools : {false, true}) {
      // menu_keeps's second argument says whether the menu belongs to an editable field, its third
      // whether devtools are enabled.
      const bool inspect = c.inspect_only && devtools;
      EXPECT_EQ(menu_keeps(c.action, true, devtools), c.in_field || inspect);
      EXPECT_EQ(menu_keeps(c.action, false, devtools), c.elsewhere || inspect);
    }
  }
}

// A menu as a list of entries, with one expected shown flag per entry.
struct SeparatorCase {
  const char* name;
  std::vector<MenuEntry> entries;
  std::vector<bool> shown;
};

class Separators : public testing::TestWithParam<SeparatorCase> {};

// Per the cases, a kept item is shown and a dropped one is not; a separator is shown only with a
// kept item before it and after it, and of a run of separators between the same kept items only
// the first.
TEST_P(Separators, StandOnlyBetweenItemsKept) { EXPECT_EQ(entries_shown(GetParam().entries), GetParam().shown); }

// Short aliases so each case reads as one row of entries.
constexpr auto K = MenuEntry::kept;
constexpr auto D = MenuEntry::dropped;
constexpr auto S = MenuEntry::separator;

// The last argument names each instance after its case, such as "doubled_by_items_gone", in the
// reported test name.
INSTANTIATE_TEST_SUITE_P(
    Menus, Separators,
    testing::Values(SeparatorCase{"empty", {}, {}},
                    // Back, Forward, Stop, Reload, then Inspect Element without devtools.
                    SeparatorCase{"nothing_kept", {D, D, D, D, S, D}, {false, false, false, false, false, false}},
                    SeparatorCase{"leading_and_trailing", {S, K, S}, {false, true, false}},
                    SeparatorCase{"doubled_by_items_gone", {K, S, D, S, K}, {true, true, false, false, true}},
                    SeparatorCase{"after_items_gone_at_the_start", {D, S, K, S, D}, {false, false, true, false, false}},
                    // A field's menu: Cut, Copy, Paste, Delete, Select All, Emoji, then Inspect
                    // Element dropped, its separator with it.
                    SeparatorCase{"field", {K, K, K, K, S, K, S, K, S, D},
                                  {true, true, true, true, true, true, true, true, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

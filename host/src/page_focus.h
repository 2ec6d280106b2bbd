#pragma once
// The keyboard focus of a window whose one widget is its web view.

namespace host::detail {

struct WindowRef;

// Keeps the keyboard focus inside the page of `w`'s web view. When Tab or Shift+Tab
// runs off the page's last or first control, the engine hands the focus to the
// window to give to its next widget; there is none, so GTK would leave the focus
// nowhere (no control focused, keys going nowhere) until a second press. Instead
// the focus goes round to the control at the page's other end at once, with its
// ring, wherever the pointer pressed before.
void keep_focus_in_page(WindowRef& w);

}  // namespace host::detail

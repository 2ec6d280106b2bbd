import { act, fireEvent } from '@testing-library/react';

// The test DOM runs the page's key handlers but not the browser's own default
// actions; these helpers add the two that a keyboard user relies on.

/** Whether Tab reaches the element: it takes the focus, in reading order (no positive tabindex). */
export function inTabOrder(element: HTMLElement): boolean {
  const disabled = 'disabled' in element && element.disabled === true;
  if (element.tabIndex !== 0 || disabled) return false;
  act(() => element.focus());
  return document.activeElement === element;
}

/**
 * A press of Enter or Space on the element, as a browser delivers it: the key events,
 * and for a native button (unless a handler prevented it) the click that Enter gives
 * on its way down and Space on its way up.
 */
export function pressKey(element: HTMLElement, key: 'Enter' | ' '): void {
  const native = element instanceof HTMLButtonElement && !element.disabled;
  const down = fireEvent.keyDown(element, { key });
  if (native && down && key === 'Enter') fireEvent.click(element);
  const up = fireEvent.keyUp(element, { key });
  if (native && down && up && key === ' ') fireEvent.click(element);
}

/**
 * The element that holds the keyboard focus as a browser sees it: an element that
 * turned disabled or inert, or left the page, has lost the focus to the body.
 */
export function focused(): Element | null {
  const el = document.activeElement;
  if (!el || !el.isConnected || (el as HTMLButtonElement).disabled || el.closest('[inert]')) return document.body;
  return el;
}

/** Whether a button rests: it takes no press and Tab passes it by (disabled, or marked so while it may keep the focus). */
export function rests(button: HTMLElement): boolean {
  if ((button as HTMLButtonElement).disabled) return true;
  return button.getAttribute('aria-disabled') === 'true' && button.tabIndex < 0;
}

import type { KeyboardEvent } from 'react';

/**
 * A key handler under which Enter or Space on the element itself acts as a click, as
 * on a button. Keys pressed on a control inside it (a row's own buttons) are left to
 * that control.
 */
export function pressKeys(onPress: () => void) {
  return (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget) return;
    if (event.key !== 'Enter' && event.key !== ' ') return;
    event.preventDefault();
    onPress();
  };
}

/**
 * What makes an element that is no button one: the pointer clicks it, the keyboard
 * reaches it in reading order and presses it with Enter or Space.
 */
export function pressable(onPress: () => void) {
  return { role: 'button', tabIndex: 0, onClick: onPress, onKeyDown: pressKeys(onPress) } as const;
}

import type { ComponentProps, KeyboardEvent, SyntheticEvent } from 'react';

export interface RestingButtonProps extends ComponentProps<'button'> {
  /** While true the button takes no press and Tab passes it by, as a disabled one. */
  resting?: boolean;
}

// A press that rests ends at the button: neither its own handler nor what holds
// it (a row that selects on a click or on Enter) hears of it.
const swallow = (e: SyntheticEvent) => {
  e.preventDefault();
  e.stopPropagation();
};
const isPressKey = (e: KeyboardEvent) => e.key === 'Enter' || e.key === ' ';
const swallowPointer = (e: SyntheticEvent) => e.stopPropagation();

/**
 * A button that rests for a while (a request of its own or of its page runs)
 * without losing the keyboard: an engine takes the focus from a control that
 * turns disabled and leaves it to the page. A resting button is marked
 * aria-disabled, takes no press (pointer, Enter or Space), nor lets one through to
 * what holds it, and leaves the Tab order, yet keeps the focus it has and takes
 * the focus a closing dialog hands back to it. `disabled` stays for a button
 * that is not to be used at all.
 */
export function RestingButton({
  resting = false,
  type = 'button',
  tabIndex,
  onKeyDown,
  onKeyUp,
  ...rest
}: RestingButtonProps) {
  return (
    <button
      type={type}
      {...rest}
      {...(resting && {
        onClick: swallow,
        onDoubleClick: swallow,
        onMouseDown: swallowPointer,
        onMouseUp: swallowPointer,
        onPointerDown: swallowPointer,
        onPointerUp: swallowPointer,
      })}
      onKeyDown={(e) => (resting && isPressKey(e) ? swallow(e) : onKeyDown?.(e))}
      onKeyUp={(e) => (resting && isPressKey(e) ? swallow(e) : onKeyUp?.(e))}
      aria-disabled={resting || undefined}
      tabIndex={resting ? -1 : tabIndex}
    />
  );
}

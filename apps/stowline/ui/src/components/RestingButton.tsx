import type { ComponentProps } from 'react';

export interface RestingButtonProps extends ComponentProps<'button'> {
  /** While true the button takes no press and Tab passes it by, as a disabled one. */
  resting?: boolean;
}

/**
 * A button that rests for a while (a request of its own or of its page runs)
 * without losing the keyboard: an engine takes the focus from a control that
 * turns disabled and leaves it to the page. A resting button is marked
 * aria-disabled, ignores presses and leaves the Tab order, yet keeps the focus it
 * has and takes the focus a closing dialog hands back to it. `disabled` stays
 * for a button that is not to be used at all.
 */
export function RestingButton({ resting = false, type = 'button', tabIndex, onClick, ...rest }: RestingButtonProps) {
  return (
    <button
      type={type}
      {...rest}
      aria-disabled={resting || undefined}
      tabIndex={resting ? -1 : tabIndex}
      onClick={(e) => {
        if (resting) e.preventDefault();
        else onClick?.(e);
      }}
    />
  );
}

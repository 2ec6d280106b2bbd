import { fireEvent } from '@testing-library/react';

const FOCUSABLE = 'a[href], button:not(:disabled), input:not(:disabled), select, textarea, [tabindex]';

/**
 * A press of the pointer's button on the element, as a browser delivers it: the
 * mousedown, whose default action (unless a handler prevented it) gives the focus to
 * the nearest element that takes it, or, when there is none, leaves it to the body.
 */
export function pointerDown(element: HTMLElement): void {
  if (!fireEvent.mouseDown(element)) return;
  const target = element.closest<HTMLElement>(FOCUSABLE);
  if (target) target.focus();
  else (document.activeElement as HTMLElement | null)?.blur();
}

// Keeps the keyboard's focus on the page when the control that has it is
// disabled. A browser drops the focus of a disabled control to the document's
// body, where Tab starts again from the top and a dialog no longer holds it.
// Instead the focus waits nearby — on the dialog's frame inside a dialog (where
// a stray Enter presses nothing), else on the control before it — and goes back
// to the control once it is enabled again, unless the user has moved on.
import { useEffect } from 'react';
import { isTabbable, neighbour } from './focus';

interface Waiting {
  control: HTMLElement;
  at: HTMLElement;
}

let waiting: Waiting | undefined;
// The controls the user had the focus on, latest last; a waiting place stands for its control.
let history: HTMLElement[] = [];
const HISTORY_LENGTH = 20;

function remember(el: HTMLElement): void {
  history = [...history.filter((e) => e !== el && e.isConnected), el].slice(-HISTORY_LENGTH);
}

function focusedNothing(doc: Document): boolean {
  return doc.activeElement === null || doc.activeElement === doc.body;
}

/** Where the focus of `control` waits while it is disabled. */
function waitingPlace(control: HTMLElement): HTMLElement | undefined {
  const dialog = control.closest<HTMLElement>('[role="dialog"]');
  if (dialog) return dialog;
  return neighbour(control, control.ownerDocument.getElementById('root') ?? control.ownerDocument.body);
}

/**
 * Lets the focus of `control`, which cannot take it now, wait at its waiting
 * place until it is enabled. Returns the place, for the caller to focus.
 */
export function holdFocusFor(control: HTMLElement): HTMLElement | undefined {
  const at = waitingPlace(control);
  waiting = at ? { control, at } : undefined;
  return at;
}

/** The control that last had the focus outside `layer` (a dialog about to close), still on the page. */
export function focusedBefore(layer: Element | null): HTMLElement | undefined {
  return history.findLast((el) => el.isConnected && !layer?.contains(el));
}

function onFocusIn(event: FocusEvent): void {
  const el = event.target;
  if (!(el instanceof HTMLElement)) return;
  if (el === waiting?.at) return;
  waiting = undefined;
  remember(el);
}

function onDisabledChange(records: MutationRecord[]): void {
  for (const { target } of records) {
    if (!(target instanceof HTMLElement)) continue;
    const doc = target.ownerDocument;
    if (target.matches(':disabled')) {
      const hadFocus = doc.activeElement === target || (focusedNothing(doc) && history.at(-1) === target);
      if (hadFocus) holdFocusFor(target)?.focus({ preventScroll: true });
    } else if (waiting?.control === target && (doc.activeElement === waiting.at || focusedNothing(doc))) {
      waiting = undefined;
      if (isTabbable(target)) target.focus({ preventScroll: true });
    }
  }
}

function keepFocus(doc: Document): () => void {
  const observer = new MutationObserver(onDisabledChange);
  observer.observe(doc.body, { subtree: true, attributes: true, attributeFilter: ['disabled'] });
  doc.addEventListener('focusin', onFocusIn, true);
  return () => {
    observer.disconnect();
    doc.removeEventListener('focusin', onFocusIn, true);
    waiting = undefined;
    history = [];
  };
}

let users = 0;
let stop: (() => void) | undefined;

/** Keeps the focus of disabled controls while a component that uses it is on the page. */
export function useFocusKeeper(): void {
  useEffect(() => {
    if (users++ === 0) stop = keepFocus(document);
    return () => {
      if (--users === 0) {
        stop?.();
        stop = undefined;
      }
    };
  }, []);
}

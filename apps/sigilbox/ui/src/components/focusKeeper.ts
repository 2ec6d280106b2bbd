// Keeps the keyboard's focus on the page when the control that has it is
// disabled or goes away. A browser drops such a focus to the document's body,
// where Tab starts again from the top and a dialog no longer holds it.
// A disabled control's focus waits nearby — on the dialog's frame inside a
// dialog (where a stray Enter presses nothing), else on the control before it —
// and goes back to the control once it is enabled again, unless the user has
// moved on meanwhile (focused, pressed or typed elsewhere or right there).
// A control that goes away hands the focus to the control drawn in its place,
// else to the nearest control of its section; when the part of the section
// that held it went with it (a row of a list), to the part that took its
// place: the next one, or the one before when the last went.
import { useEffect } from 'react';
import { isTabbable, neighbour, tabbables } from './focus';

interface Waiting {
  control: HTMLElement;
  at: HTMLElement;
}

let waiting: Waiting | undefined;
// The controls the user had the focus on, latest last; a waiting place stands for its control.
let history: HTMLElement[] = [];
const HISTORY_LENGTH = 20;
// The sections each remembered control stood in when it had the focus, innermost first.
const sections = new WeakMap<HTMLElement, Element[]>();
// Where each removed node stood: the node before it as it went (none when it was the first).
const places = new WeakMap<Node, Node | null>();
let observer: MutationObserver | undefined;

function remember(el: HTMLElement): void {
  const around: Element[] = [];
  for (let s = el.parentElement; s && s !== el.ownerDocument.body; s = s.parentElement) around.push(s);
  sections.set(el, around);
  history = [...history.filter((e) => e !== el && e.isConnected), el].slice(-HISTORY_LENGTH);
}

/** The node before `part`, gone from `section`, that is still there: past the ones before it that went too. */
function stillBefore(part: Node, section: Node): Node | null {
  let node = places.get(part) ?? null;
  while (node && node.parentNode !== section) node = places.get(node) ?? null;
  return node;
}

function follows(node: Node, other: Node): boolean {
  return (node.compareDocumentPosition(other) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
}

/**
 * The control that stands where `el`, now gone, stood: the first control of
 * the innermost section of it still on the page that has one, after the part
 * of that section that held `el` when that part is still there. When that part
 * went too, the part now in its place has it (one drawn there, else the next
 * one), else the one before it. A control of a layer that has closed (a menu,
 * a dialog) has none: its sections went with it.
 */
function standIn(el: HTMLElement): HTMLElement | undefined {
  const path = [el, ...(sections.get(el) ?? [])];
  for (let i = 1; i < path.length; i++) {
    if (!path[i].isConnected) continue;
    const controls = tabbables(path[i]);
    if (controls.length === 0) continue;
    const part = path[i - 1];
    if (part.isConnected) return controls.find((c) => follows(part, c)) ?? controls.at(-1);
    const before = stillBefore(part, path[i]);
    if (!before) return controls[0];
    return (
      controls.find((c) => follows(before, c) && !before.contains(c)) ??
      controls.find((c) => before.contains(c)) ??
      controls.at(-1)
    );
  }
  return undefined;
}

/**
 * Where the focus goes back to: the control that had it last outside `layer`
 * (a dialog that is closing), or the one that stands in its place if it went
 * away; beside that control while it is disabled.
 */
function returnPlace(layer: Element | null): HTMLElement | undefined {
  for (const el of history.toReversed()) {
    if (layer?.contains(el)) continue;
    const to = el.isConnected ? el : standIn(el);
    if (to) return to.matches(':disabled') ? holdFocusFor(to) : to;
  }
  return undefined;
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

function onFocusIn(event: FocusEvent): void {
  const el = event.target;
  if (!(el instanceof HTMLElement)) return;
  if (el === waiting?.at) return;
  waiting = undefined;
  remember(el);
}

/** Gives the focus back from `layer`, a dialog that has closed, unless it went elsewhere meanwhile. */
export function returnFocusFrom(layer: Element): void {
  // What has changed on the page since the observer last reported, such as a row gone meanwhile.
  if (observer) onMutation(observer.takeRecords());
  const doc = layer.ownerDocument;
  if (!focusedNothing(doc) && !layer.contains(doc.activeElement)) return;
  returnPlace(layer)?.focus({ preventScroll: true });
}

/** A press or typed text is the user's move: a control waiting to have the focus back no longer gets it. */
function onUserMove(): void {
  waiting = undefined;
}

/** When the control that had the focus went away, its focus goes to the control that stands in its place. */
function onRemoval(doc: Document): void {
  const last = history.at(-1);
  if (!last || last.isConnected || !focusedNothing(doc)) return;
  const to = returnPlace(null);
  // A page made inert for a while gives the focus back itself when it is live again.
  if (to && !to.closest('[inert]')) to.focus({ preventScroll: true });
}

function onMutation(records: MutationRecord[]): void {
  for (const { removedNodes, previousSibling } of records) {
    // Nodes removed together stood side by side.
    let before = previousSibling;
    for (const node of removedNodes) {
      places.set(node, before);
      before = node;
    }
  }
  const doc = records[0]?.target.ownerDocument;
  if (records.some((r) => r.type === 'childList') && doc) onRemoval(doc);
  for (const { target, type } of records) {
    if (type !== 'attributes' || !(target instanceof HTMLElement)) continue;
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
  observer = new MutationObserver(onMutation);
  observer.observe(doc.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['disabled'] });
  doc.addEventListener('focusin', onFocusIn, true);
  doc.addEventListener('pointerdown', onUserMove, true);
  doc.addEventListener('input', onUserMove, true);
  return () => {
    observer?.disconnect();
    observer = undefined;
    doc.removeEventListener('focusin', onFocusIn, true);
    doc.removeEventListener('pointerdown', onUserMove, true);
    doc.removeEventListener('input', onUserMove, true);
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

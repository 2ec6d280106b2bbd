// What a modal layer does to the rest of its window. While a layer is shown,
// every element outside it is inert (takes no pointer or keyboard input, also
// elements added meanwhile); a layer that holds the keyboard takes the focus
// when it opens, keeps Tab and Shift+Tab going round its own controls and hands
// the focus back when it closes. Layers stack: the newest one holds the
// keyboard and the pointer, wherever it is drawn, and the ones below wait
// behind it. No key closes a layer; that is up to its owner.
import { focusAsByTab, isTabKey } from '@korvo/host';
import { useLayoutEffect, useRef, type RefObject } from 'react';

interface Layer {
  /** Everything outside it is inert. */
  element: HTMLElement;
  /** The box that holds the keyboard (focused when it has no control of its own), or null. */
  dialog: HTMLElement | null;
  /** Where the focus was when the layer opened. */
  returnFocus: Element | null;
  /** Where the focus goes back when that element is gone or takes no focus. */
  fallback: () => HTMLElement | null;
}

const layers: Layer[] = [];

// The window's inert marks have one owner: whatever layer is on top, everything
// outside it is inert, the layers below included. Each change of the stack
// takes the marks back and draws them anew for the new top.
const marked = new Set<Element>();
let watch: MutationObserver | null = null;

function mark(el: Element): void {
  // An element that is inert by its own markup stays the way its owner wants it.
  if (el.hasAttribute('inert')) return;
  el.setAttribute('inert', '');
  marked.add(el);
}

/** Makes every element outside `layer` inert, up to the body, also elements added there later. */
function markOutside(layer: HTMLElement): void {
  const path = new Set<Element>();
  const observer = new MutationObserver((records) => {
    for (const r of records)
      for (const added of r.addedNodes) if (added instanceof Element && !path.has(added)) mark(added);
  });
  for (let node: Element = layer; node !== document.body && node.parentElement; node = node.parentElement) {
    path.add(node);
    for (const sibling of node.parentElement.children) if (sibling !== node) mark(sibling);
    observer.observe(node.parentElement, { childList: true });
  }
  watch = observer;
}

/** The marks for the stack as it is now. */
function settleMarks(): void {
  // Disconnecting drops the records not yet delivered: they were meant for the old top.
  watch?.disconnect();
  watch = null;
  for (const el of marked) el.removeAttribute('inert');
  marked.clear();
  const top = layers.at(-1);
  if (top) markOutside(top.element);
}

const FOCUSABLE = 'a[href], button, input, select, textarea, [tabindex]';

/** The controls inside `root` that Tab stops at, in document order. */
export function tabStops(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (el) =>
      el.tabIndex >= 0 &&
      !(el as HTMLButtonElement).disabled &&
      !(el instanceof HTMLInputElement && el.type === 'hidden') &&
      !el.closest('[inert], [hidden]'),
  );
}

function focusInto(layer: Layer): void {
  const dialog = layer.dialog;
  if (!dialog || dialog.contains(document.activeElement)) return;
  const first = dialog.querySelector<HTMLElement>('[data-autofocus]') ?? tabStops(dialog)[0] ?? dialog;
  first.focus({ preventScroll: true });
}

function onKeyDown(e: KeyboardEvent): void {
  if (!isTabKey(e) || e.altKey || e.ctrlKey || e.metaKey) return;
  const dialog = layers.at(-1)?.dialog;
  if (!dialog) return;
  e.preventDefault();
  const stops = tabStops(dialog);
  if (stops.length === 0) {
    dialog.focus({ preventScroll: true });
    return;
  }
  const at = stops.indexOf(document.activeElement as HTMLElement);
  const next = e.shiftKey ? (at <= 0 ? stops.length - 1 : at - 1) : at === stops.length - 1 ? 0 : at + 1;
  focusAsByTab(stops[next]);
}

// The top layer that closed in the commit under way, until the focus has been
// handed on. A layer that opens in its place (a box that follows another) finds
// the focus lost with the box before it, and hands it back where that would have.
let closing: Layer | null = null;

/** Gives the focus back to where it was before `layer` opened, or to its fallback. */
function handBack(layer: Layer): void {
  for (const target of [layer.returnFocus, layer.fallback()]) {
    if (!(target instanceof HTMLElement) || target === document.body || !target.isConnected) continue;
    target.focus({ preventScroll: true });
    if (document.activeElement === target) return;
  }
}

function open(element: HTMLElement, dialog: HTMLElement | null, fallback: () => HTMLElement | null): () => void {
  const active = document.activeElement;
  const before = !active || active === document.body ? closing : null;
  const layer: Layer = before
    ? { element, dialog, returnFocus: before.returnFocus, fallback: () => fallback() ?? before.fallback() }
    : { element, dialog, returnFocus: active, fallback };
  if (layers.length === 0) document.addEventListener('keydown', onKeyDown, true);
  layers.push(layer);
  settleMarks();
  focusInto(layer);
  return () => {
    const i = layers.indexOf(layer);
    const wasTop = i === layers.length - 1;
    layers.splice(i, 1);
    settleMarks();
    if (layers.length === 0) document.removeEventListener('keydown', onKeyDown, true);
    if (!wasTop) return;
    const below = layers.at(-1);
    closing = layer;
    // The focus moves once the render that closed the layer has been committed:
    // React puts the focus back where it was before the commit, after the
    // cleanups that run inside it. A layer opened or closed meanwhile decides.
    queueMicrotask(() => {
      if (closing === layer) closing = null;
      if (layers.at(-1) !== below) return;
      if (below?.dialog) focusInto(below);
      else if (!below) handBack(layer);
    });
  };
}

/**
 * While `active`, the element in `layer` is a modal layer of its window; with a
 * `dialog` it also holds the keyboard. The focus goes in to the dialog's
 * element marked `data-autofocus`, else its first control, else the dialog
 * itself (give it tabIndex -1). When the layer closes the focus goes back where
 * it was, or, when that element is gone or takes no focus, to what `fallback`
 * answers then.
 */
export function useModalLayer(
  layer: RefObject<HTMLElement | null>,
  active: boolean,
  dialog?: RefObject<HTMLElement | null>,
  fallback?: () => HTMLElement | null,
): void {
  const fallbackRef = useRef(fallback);
  fallbackRef.current = fallback;
  useLayoutEffect(() => {
    const element = layer.current;
    if (!active || !element) return;
    return open(element, dialog?.current ?? null, () => fallbackRef.current?.() ?? null);
    // The refs are read when the layer opens; their elements live as long as it does.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [active]);
}

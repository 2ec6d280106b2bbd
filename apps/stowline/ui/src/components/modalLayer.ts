// What a modal layer does to the rest of its window. While a layer is shown,
// every element outside it is inert (takes no pointer or keyboard input, also
// elements added meanwhile); a layer that holds the keyboard takes the focus
// when it opens, keeps Tab and Shift+Tab going round its own controls and hands
// the focus back when it closes. Layers stack: the newest one holds the
// keyboard. No key closes a layer; that is up to its owner.
import { useLayoutEffect, type RefObject } from 'react';

interface Layer {
  /** Everything outside it is inert. */
  element: HTMLElement;
  /** The box that holds the keyboard (focused when it has no control of its own), or null. */
  dialog: HTMLElement | null;
  /** Where the focus was when the layer opened. */
  returnFocus: Element | null;
}

const layers: Layer[] = [];
// How many layers hold an element inert; only elements this module made inert are counted.
const inertBy = new WeakMap<Element, number>();

function makeInert(el: Element, marked: Element[]): void {
  const n = inertBy.get(el) ?? 0;
  if (n === 0) {
    if (el.hasAttribute('inert')) return;
    el.setAttribute('inert', '');
  }
  inertBy.set(el, n + 1);
  marked.push(el);
}

function releaseInert(el: Element): void {
  const n = inertBy.get(el) ?? 0;
  if (n <= 1) {
    inertBy.delete(el);
    el.removeAttribute('inert');
  } else {
    inertBy.set(el, n - 1);
  }
}

/** Makes every element outside `layer` inert, up to the body; answers the function that undoes it. */
function inertOutside(layer: HTMLElement): () => void {
  const marked: Element[] = [];
  const observers: MutationObserver[] = [];
  for (let node: Element = layer; node !== document.body && node.parentElement; node = node.parentElement) {
    const parent = node.parentElement;
    const kept = node;
    for (const sibling of parent.children) if (sibling !== kept) makeInert(sibling, marked);
    const observer = new MutationObserver((records) => {
      for (const r of records)
        for (const added of r.addedNodes) if (added instanceof Element && added !== kept) makeInert(added, marked);
    });
    observer.observe(parent, { childList: true });
    observers.push(observer);
  }
  return () => {
    for (const o of observers) o.disconnect();
    for (const el of marked) releaseInert(el);
  };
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
  if (e.key !== 'Tab' || e.altKey || e.ctrlKey || e.metaKey) return;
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
  stops[next].focus();
}

function open(element: HTMLElement, dialog: HTMLElement | null): () => void {
  const layer: Layer = { element, dialog, returnFocus: document.activeElement };
  const restore = inertOutside(element);
  if (layers.length === 0) document.addEventListener('keydown', onKeyDown, true);
  layers.push(layer);
  focusInto(layer);
  return () => {
    restore();
    const i = layers.indexOf(layer);
    const wasTop = i === layers.length - 1;
    layers.splice(i, 1);
    if (layers.length === 0) document.removeEventListener('keydown', onKeyDown, true);
    if (!wasTop) return;
    const below = layers.at(-1);
    // The focus moves once the render that closed the layer has been committed:
    // React puts the focus back where it was before the commit, after the
    // cleanups that run inside it. A layer opened or closed meanwhile decides.
    queueMicrotask(() => {
      if (layers.at(-1) !== below) return;
      if (below?.dialog) focusInto(below);
      else if (!below && layer.returnFocus instanceof HTMLElement && layer.returnFocus.isConnected)
        layer.returnFocus.focus({ preventScroll: true });
    });
  };
}

/**
 * While `active`, the element in `layer` is a modal layer of its window; with a
 * `dialog` it also holds the keyboard. The focus goes in to the dialog's
 * element marked `data-autofocus`, else its first control, else the dialog
 * itself (give it tabIndex -1).
 */
export function useModalLayer(
  layer: RefObject<HTMLElement | null>,
  active: boolean,
  dialog?: RefObject<HTMLElement | null>,
): void {
  useLayoutEffect(() => {
    const element = layer.current;
    if (!active || !element) return;
    return open(element, dialog?.current ?? null);
    // The refs are read when the layer opens; their elements live as long as it does.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [active]);
}

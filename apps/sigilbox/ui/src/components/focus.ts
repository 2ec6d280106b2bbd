// Which elements the keyboard can reach, for the code that moves the focus itself.

const CANDIDATES = 'button, input, select, textarea, a[href], [tabindex]';

/**
 * Whether Tab can reach `el`: in the tab order, enabled and not hidden. A layer
 * that makes the page inert for a while (a dialog, the creation window) is not
 * asked about: what it covers is reachable again once it goes.
 */
export function isTabbable(el: Element): el is HTMLElement {
  return el instanceof HTMLElement && el.isConnected && el.tabIndex >= 0 && !el.matches(':disabled') && !el.closest('[hidden]');
}

/** The elements of `container` that Tab reaches, in tab order (the document's order: no positive tabindex is used). */
export function tabbables(container: ParentNode): HTMLElement[] {
  return [...container.querySelectorAll(CANDIDATES)].filter(isTabbable);
}

/** The control Shift+Tab would reach from `el` inside `scope`, else the one Tab would reach. */
export function neighbour(el: Element, scope: ParentNode): HTMLElement | undefined {
  const all = [...scope.querySelectorAll(CANDIDATES)];
  const at = all.indexOf(el);
  const before = all.slice(0, Math.max(at, 0)).reverse().find(isTabbable);
  return before ?? all.slice(at + 1).find(isTabbable);
}

function describe(el: Element): string {
  return [el.tagName, el.getAttribute('role'), el.getAttribute('aria-label'), el.textContent?.trim()].join('\u0000');
}

/**
 * The element of `container` that stands where `el` stood, for the screen may
 * have been drawn anew since: `el` itself while it is still there, else the
 * element of the same kind with the same label and text.
 */
export function counterpart(el: Element, container: ParentNode): HTMLElement | undefined {
  if (isTabbable(el) && container.contains(el)) return el;
  const key = describe(el);
  return [...container.querySelectorAll(el.tagName)].find((e): e is HTMLElement => isTabbable(e) && describe(e) === key);
}

// How far the focus ring reaches out of its control: its width and its offset (styles/index.css).
const RING_REACH = 4;

/**
 * Scrolls the scrolling box around `el`, when it is cut off there, so that `el`
 * shows whole with its focus ring: the least scroll that does it, as the
 * browser's own would, which may leave a focused field part under the box's edge.
 */
export function scrollWhollyIntoView(el: Element): void {
  let box = el.parentElement;
  while (box && !(box.scrollHeight > box.clientHeight && /auto|scroll/.test(getComputedStyle(box).overflowY))) {
    box = box.parentElement;
  }
  if (!box) return;
  const shown = box.getBoundingClientRect();
  const top = shown.top + box.clientTop;
  const bottom = top + box.clientHeight;
  const r = el.getBoundingClientRect();
  if (r.top - RING_REACH < top) box.scrollTop -= top - (r.top - RING_REACH);
  else if (r.bottom + RING_REACH > bottom) box.scrollTop += r.bottom + RING_REACH - bottom;
}

import { Fragment, useCallback, useLayoutEffect, useRef, useState, type CSSProperties, type Key, type ReactNode } from 'react';
import {
  defaultRangeExtractor,
  observeElementRect,
  useVirtualizer,
  type Range,
  type Rect,
  type Virtualizer,
} from '@tanstack/react-virtual';

/** What a row's outermost element takes from the list: spread it onto that element. */
export interface RowSlot {
  ref: (element: HTMLElement | null) => void;
  'data-index': number;
  style: CSSProperties;
}

/** Whether two renders give a row the same place; for the comparison of a memoised row. */
export function sameSlot(a: RowSlot, b: RowSlot): boolean {
  return a.ref === b.ref && a['data-index'] === b['data-index'] && a.style.transform === b.style.transform;
}

export interface VirtualListProps {
  count: number;
  /** A key that stays with the row's item, so a row keeps its element (and focus) when others come or go. */
  rowKey: (index: number) => Key;
  /** The height a row is expected to have; every drawn row is measured, so a guess only costs a second layout. */
  estimateSize: (index: number) => number;
  /** Space between rows, in pixels. */
  gap?: number;
  /** Class of the element that holds the rows. */
  className: string;
  renderRow: (index: number, slot: RowSlot) => ReactNode;
}

// Rows drawn beyond each edge of the view, so the keyboard's next row is there
// before the focus reaches it and a short scroll shows no empty band.
const OVERSCAN = 8;

/**
 * A list that draws only the rows in view of its nearest scrolling ancestor, whatever
 * its length. The row holding the keyboard focus stays drawn while scrolled away, so
 * the focus is never lost to the page, and so do the rows beside it.
 */
export function VirtualList({ count, rowKey, estimateSize, gap = 0, className, renderRow }: VirtualListProps) {
  const listRef = useRef<HTMLDivElement>(null);
  const scrollRef = useRef<HTMLElement | null>(null);
  const [scrollMargin, setScrollMargin] = useState(0);
  // The key of the row that holds the focus: its index moves when rows above it come or go.
  const [focusedKey, setFocusedKey] = useState<Key | null>(null);
  const rowKeyRef = useRef(rowKey);
  rowKeyRef.current = rowKey;

  // The scrolling ancestor and where the list starts inside its content; both are
  // known before the first frame, so the first paint already holds the right rows.
  useLayoutEffect(() => {
    const list = listRef.current;
    if (!list) return;
    scrollRef.current = scrollingAncestor(list);
    const scroller = scrollRef.current;
    const margin = list.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop;
    setScrollMargin((prev) => (Math.abs(prev - margin) < 0.5 ? prev : margin));
  }, []);

  // The rows in view, and the focused row with its neighbours: Tab and Shift+Tab
  // always find the next row drawn, also before a scroll has drawn the rows around it.
  const rangeExtractor = useCallback(
    (range: Range) => {
      const indexes = defaultRangeExtractor(range);
      if (focusedKey === null) return indexes;
      const keyOf = rowKeyRef.current;
      let focused = indexes.find((i) => keyOf(i) === focusedKey);
      for (let i = 0; focused === undefined && i < range.count; i++) {
        if (keyOf(i) === focusedKey) focused = i;
      }
      if (focused === undefined) return indexes;
      const kept = [focused - 1, focused, focused + 1].filter((i) => i >= 0 && i < range.count);
      return [...new Set([...indexes, ...kept])].sort((a, b) => a - b);
    },
    [focusedKey],
  );

  const virtualizer = useVirtualizer<HTMLElement, HTMLElement>({
    count,
    getScrollElement: () => scrollRef.current,
    estimateSize,
    getItemKey: rowKey,
    gap,
    overscan: OVERSCAN,
    scrollMargin,
    rangeExtractor,
    initialRect: viewportGuess(),
    observeElementRect: observeLaidOutRect,
    measureElement: (element) => element.getBoundingClientRect().height,
  });

  // Rows are measured as soon as they are laid out, also a row whose content grew
  // (a node opened): the rows after it move in the same frame instead of the next.
  useLayoutEffect(() => {
    const list = listRef.current;
    if (!list) return;
    for (const row of list.children) {
      if (row instanceof HTMLElement && row.dataset.index !== undefined) virtualizer.measureElement(row);
    }
  });

  const rows = virtualizer.getVirtualItems();
  return (
    <div
      ref={listRef}
      className={className}
      style={{ position: 'relative', height: virtualizer.getTotalSize() }}
      onFocus={(event) => {
        const index = rowIndexOf(event.target, listRef.current);
        setFocusedKey(index === null || index >= count ? null : rowKey(index));
      }}
      onBlur={(event) => {
        const list = listRef.current;
        if (list?.contains(event.relatedTarget as Node | null)) return;
        // The window lost the focus (another window took it): the row keeps the
        // document's focus and gets it back when the window does, so it stays drawn.
        if (event.relatedTarget === null && list?.contains(document.activeElement)) return;
        // A modal layer made the row inert and so took its focus: the layer hands the
        // focus back when it closes, so the row stays drawn for it.
        if (event.relatedTarget === null && event.target instanceof Element && event.target.closest('[inert]')) return;
        setFocusedKey(null);
      }}
    >
      {rows.map((row) => (
        <Fragment key={row.key}>
          {renderRow(row.index, {
            ref: virtualizer.measureElement,
            'data-index': row.index,
            style: {
              position: 'absolute',
              top: 0,
              left: 0,
              width: '100%',
              transform: `translateY(${row.start - scrollMargin}px)`,
            },
          })}
        </Fragment>
      ))}
    </div>
  );
}

function scrollingAncestor(element: HTMLElement): HTMLElement {
  for (let e = element.parentElement; e; e = e.parentElement) {
    const overflow = getComputedStyle(e).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return e;
  }
  return document.scrollingElement instanceof HTMLElement ? document.scrollingElement : document.documentElement;
}

function rowIndexOf(target: EventTarget, list: HTMLElement | null): number | null {
  for (let e = target instanceof HTMLElement ? target : null; e && e !== list; e = e.parentElement) {
    const index = e.dataset.index;
    if (index !== undefined && e.parentElement === list) return Number(index);
  }
  return null;
}

const viewportGuess = (): Rect => ({ width: 0, height: typeof window === 'undefined' ? 0 : window.innerHeight });

// A scroller that has no height yet (not laid out) counts as tall as the window, so
// the rows a first look would show are drawn rather than none.
function observeLaidOutRect(instance: Virtualizer<HTMLElement, HTMLElement>, cb: (rect: Rect) => void) {
  return observeElementRect(instance, (rect) => cb(rect.height > 0 ? rect : viewportGuess()));
}


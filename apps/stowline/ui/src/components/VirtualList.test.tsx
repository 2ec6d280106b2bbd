import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { VirtualList } from './VirtualList';

// A laid-out page for the list: the scroller shows 200 px, every row is 20 px high.
const VIEW = 200;
const ROW = 20;
function heightOf(element: HTMLElement): number {
  if (element.classList.contains('scroller')) return VIEW;
  if (element.dataset.index === undefined) return 0;
  return element.dataset.open !== undefined ? 3 * ROW : ROW;
}
beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
    const height = heightOf(this);
    return { x: 0, y: 0, top: 0, left: 0, bottom: height, right: 100, width: 100, height, toJSON: () => ({}) };
  });
  vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return heightOf(this);
  });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function List({ count, open = -1 }: { count: number; open?: number }) {
  return (
    <div className="scroller" style={{ overflowY: 'auto' }}>
      <VirtualList
        className="rows"
        count={count}
        rowKey={(i) => `row-${i}`}
        estimateSize={() => ROW}
        renderRow={(i, slot) => (
          <div {...slot} className="row" data-open={i === open ? '' : undefined}>
            <button type="button">{`Row ${i}`}</button>
          </div>
        )}
      />
    </div>
  );
}

const drawn = (container: HTMLElement) => [...container.querySelectorAll('.row button')].map((b) => b.textContent);

async function scrollTo(container: HTMLElement, top: number) {
  const scroller = container.querySelector<HTMLElement>('.scroller')!;
  scroller.scrollTop = top;
  await act(async () => {
    fireEvent.scroll(scroller);
    await new Promise((r) => setTimeout(r, 20));
  });
}

test('only the rows in view and a few beyond are drawn, and scrolling brings the others', async () => {
  const { container } = render(<List count={2000} />);
  const first = drawn(container);
  expect(first[0]).toBe('Row 0');
  expect(first.length).toBeGreaterThanOrEqual(VIEW / ROW);
  expect(first.length).toBeLessThan(50);
  expect(container.querySelector<HTMLElement>('.rows')!.style.height).toBe(`${2000 * ROW}px`);

  await scrollTo(container, 1000 * ROW);
  const later = drawn(container);
  expect(later).toContain('Row 1000');
  expect(later).not.toContain('Row 0');
});

test('the row holding the focus stays drawn while scrolled away, with the rows Tab and Shift+Tab reach', async () => {
  const { container, getByText } = render(<List count={2000} />);
  const button = getByText('Row 2') as HTMLButtonElement;
  act(() => button.focus());
  await scrollTo(container, 1000 * ROW);
  expect(drawn(container)).toEqual(expect.arrayContaining(['Row 1', 'Row 2', 'Row 3', 'Row 1000']));
  expect(document.activeElement).toBe(button);

  act(() => button.blur());
  await scrollTo(container, 1001 * ROW);
  expect(drawn(container)).not.toContain('Row 2');
});

test('a row that grows moves the rows after it in the same commit', () => {
  const { container, rerender } = render(<List count={50} />);
  const top = (i: number) => container.querySelector<HTMLElement>(`[data-index="${i}"]`)!.style.transform;
  expect(top(1)).toBe(`translateY(${ROW}px)`);
  rerender(<List count={50} open={0} />);
  expect(top(1)).toBe(`translateY(${3 * ROW}px)`);
});

test('the focused row stays drawn while the window has lost the focus, and takes the keyboard back after', async () => {
  const { container, getByText } = render(<List count={2000} />);
  const button = getByText('Row 2') as HTMLButtonElement;
  act(() => button.focus());
  // Another window takes the focus: the element keeps the document's focus, the blur names no target.
  act(() => void fireEvent.focusOut(button, { relatedTarget: null }));
  await scrollTo(container, 1000 * ROW);
  expect(drawn(container)).toEqual(expect.arrayContaining(['Row 1', 'Row 2', 'Row 3', 'Row 1000']));
  expect(button.isConnected).toBe(true);
  expect(document.activeElement).toBe(button);
});

test('a row whose focus a modal layer took stays drawn, so the layer can hand the focus back', async () => {
  const { container, getByText } = render(<List count={2000} />);
  const button = getByText('Row 2') as HTMLButtonElement;
  act(() => button.focus());
  // A layer opens: the rest of the window turns inert, and the browser takes the focus from it.
  const scroller = container.querySelector<HTMLElement>('.scroller')!;
  scroller.setAttribute('inert', '');
  act(() => button.blur());
  await scrollTo(container, 1000 * ROW);
  expect(drawn(container)).toContain('Row 2');
  expect(button.isConnected).toBe(true);
});

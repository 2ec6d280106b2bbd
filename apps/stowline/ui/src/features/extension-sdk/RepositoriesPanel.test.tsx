import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import { extension } from '../../test/extensions';
import { inTabOrder, pressKey } from '../../test/keyboard';
import { pointerDown } from '../../test/pointer';
import { RepositoriesPanel } from './RepositoriesPanel';

afterEach(cleanup);

function setup(busy = false) {
  const actions = { onSelect: vi.fn(), onToggleActivation: vi.fn(), onEdit: vi.fn(), onDelete: vi.fn() };
  const extensions = [extension('a'), extension('b')];
  const view = render(<RepositoriesPanel extensions={extensions} selectedId="a" busy={busy} {...actions} />);
  const rerender = (selectedId: string) =>
    view.rerender(<RepositoriesPanel extensions={extensions} selectedId={selectedId} busy={false} {...actions} />);
  return { actions, extension: extensions[1]!, rerender };
}

// A row of the list, found by its Name cell's tooltip (the details show the name without one).
const rowOf = (name: string) => screen.getByTitle(name).closest('tr')!;
// The second row and its controls.
const controls: Record<string, () => HTMLElement> = {
  'the row itself': () => rowOf('Ext b'),
  'its switch': () => within(rowOf('Ext b')).getByTitle('Deactivate'),
  'its Edit button': () => within(rowOf('Ext b')).getByTitle('Edit'),
  'its Delete button': () => within(rowOf('Ext b')).getByTitle('Delete'),
};

test.each([
  ['the row itself', 'Enter', 'onSelect'],
  ['the row itself', ' ', 'onSelect'],
  ['its switch', 'Enter', 'onToggleActivation'],
  ['its switch', ' ', 'onToggleActivation'],
  ['its Edit button', 'Enter', 'onEdit'],
  ['its Delete button', ' ', 'onDelete'],
] as const)('a repository row: %s takes the focus and %j acts on it alone', (control, key, action) => {
  const { actions, extension, rerender } = setup();
  const element = controls[control]!();
  expect(inTabOrder(element)).toBe(true);
  pressKey(element, key);
  for (const [name, fn] of Object.entries(actions)) {
    if (name === action) expect(fn).toHaveBeenCalledExactlyOnceWith(action === 'onSelect' ? extension.id : extension);
    else expect(fn, name).not.toHaveBeenCalled();
  }
  if (action === 'onSelect') {
    expect(rowOf('Ext b').getAttribute('aria-selected')).toBe('false');
    rerender(extension.id);
    expect(rowOf('Ext b').getAttribute('aria-selected')).toBe('true');
    expect(rowOf('Ext a').getAttribute('aria-selected')).toBe('false');
  }
});

// While the page is busy a row's controls rest: a press on one of them reaches
// neither the control nor its row, which would select the row.
const presses: Record<string, (element: HTMLElement) => void> = {
  'a pointer press': (element) => {
    pointerDown(element);
    fireEvent.mouseUp(element);
    fireEvent.click(element);
  },
  Enter: (element) => pressKey(element, 'Enter'),
  Space: (element) => pressKey(element, ' '),
};
test.each(
  ['its switch', 'its Edit button', 'its Delete button'].flatMap((control) =>
    Object.keys(presses).map((press) => [control, press] as const),
  ),
)('a busy repository row: %s takes %s as no press at all', (control, press) => {
  const { actions } = setup(true);
  const element = controls[control]!();
  presses[press]!(element);
  for (const [name, fn] of Object.entries(actions)) expect(fn, name).not.toHaveBeenCalled();
});

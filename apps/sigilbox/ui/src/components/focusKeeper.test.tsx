import { act, cleanup, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, expect, test } from 'vitest';
import { returnFocusFrom, useFocusKeeper } from './focusKeeper';

let show: (rows: string[]) => void = () => {};

/** A list whose rows each hold a button, kept by the focus keeper. */
function List({ initial }: { initial: string[] }) {
  useFocusKeeper();
  const [rows, setRows] = useState(initial);
  show = setRows;
  return (
    <ul>
      {rows.map((r) => (
        <li key={r}>
          <button type="button">{r}</button>
        </li>
      ))}
    </ul>
  );
}

afterEach(cleanup);

const button = (name: string) => screen.getByRole('button', { name });

test.each([
  ['a row drawn anew in its place', ['a', 'b', "c'", 'd'], "c'"],
  ['the row before it and itself', ['a', 'd'], 'd'],
  ['itself and the rows after it', ['a', 'b'], 'b'],
])('when the row of the focused button goes, %s has the focus', async (_, after, expected) => {
  render(<List initial={['a', 'b', 'c', 'd']} />);
  button('c').focus();
  act(() => show(after));
  await act(async () => {});
  expect(document.activeElement).toBe(button(expected));
});

test('a dialog closing as the row it was opened from goes gives the focus to the row in its place', () => {
  render(<List initial={['a', 'b', 'c', 'd']} />);
  button('c').focus();
  const dialog = document.body.appendChild(document.createElement('div'));
  dialog.appendChild(Object.assign(document.createElement('button'), { textContent: 'Delete' })).focus();
  // Both go at once, and the dialog gives the focus back before the removals are reported.
  act(() => show(['a', 'b', 'd']));
  dialog.remove();
  returnFocusFrom(dialog);
  expect(document.activeElement).toBe(button('d'));
});

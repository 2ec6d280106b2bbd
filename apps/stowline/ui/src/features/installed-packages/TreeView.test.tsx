import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { inTabOrder, pressKey } from '../../test/keyboard';
import { TreeView } from './TreeView';

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const row = (id: string, category: string) => ({ id, name: id, version: '1.0', category });

const selectedRow = (text: string) => screen.getByText(text).closest('.selected');

test.each(['Enter', ' '] as const)('a package row takes the focus in reading order and %j selects it', (key) => {
  render(<TreeView data={[row('a', 'Korvo'), row('b', 'TV'), row('c', 'Korvo')]} />);
  fireEvent.click(screen.getByText('Korvo'));
  const headers = [...document.querySelectorAll<HTMLElement>('.tree-item-header, .sub-tree-item-header')];
  expect(headers.map((h) => h.textContent)).toEqual(['Korvo', 'a (1.0)', 'c (1.0)', 'TV']);
  for (const header of headers) expect(inTabOrder(header)).toBe(true);

  const package_ = headers[2]!;
  act(() => package_.focus());
  pressKey(package_, key);
  expect(selectedRow('c (1.0)')?.classList.contains('sub-tree-item')).toBe(true);
  // One row is selected at a time, and its category stays open.
  expect(selectedRow('Korvo')).toBeNull();
  expect(screen.getByText('a (1.0)')).toBeTruthy();
  expect(document.activeElement).toBe(package_);
});

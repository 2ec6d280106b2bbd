import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import type { StowlineDataProvider } from '../../lib/StowlineDataProvider';
import type { PackageRow, StowlineData } from '../../lib/types';
import { focused, pressKey, rests } from '../../test/keyboard';
import { InstalledPackagesView, type InstalledPackagesViewProps } from './InstalledPackagesView';
import { UpdateRun } from './updateRun';

vi.mock('../../lib/host', () => ({ dragRegion: {} }));

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const row = (id: string, category: string): PackageRow => ({ id, name: id, version: '1.0', category });
const DATA: StowlineData = { packages: [row('a', 'Korvo'), row('b', 'TV'), row('c', 'Korvo')], sdkStatus: { result: [] } };

function provider(available = false, overrides: Record<string, unknown> = {}) {
  return {
    checkForUpdate: vi.fn(async () => available),
    installUpdate: vi.fn(async () => {}),
    getStowlineData: vi.fn(async () => DATA),
    onUpdateAvailable: vi.fn(() => () => {}),
    ...overrides,
  };
}

function tab(dp: object, props: Partial<InstalledPackagesViewProps> = {}) {
  return (
    <InstalledPackagesView
      dataProvider={dp as unknown as StowlineDataProvider}
      stowlineData={DATA}
      setStowlineData={() => {}}
      {...props}
    />
  );
}

function setup(data: StowlineData, overrides: Record<string, unknown> = {}, hasUpdatesAvailable = false) {
  const dp = provider(hasUpdatesAvailable, { getStowlineData: vi.fn(async () => data), ...overrides });
  const onUpdateInProgress = vi.fn();
  const setStowlineData = vi.fn();
  render(tab(dp, { stowlineData: data, setStowlineData, hasUpdatesAvailable, onUpdateInProgress }));
  return { dp, onUpdateInProgress, setStowlineData };
}

test.each([
  [{ packages: [], sdkStatus: {} }, 'No packages installed'],
  [{ packages: [row('a', 'A')], sdkStatus: null }, 'Server is not ready. Please wait for the server to start.'],
])('empty states', async (data, text) => {
  setup(data);
  expect(await screen.findByText(text)).toBeTruthy();
  expect(screen.queryByText('Update')).toBeNull();
});

test('counts, categories and expansion', async () => {
  setup(DATA);
  expect((await screen.findByText('Categories')).previousSibling?.textContent).toBe('2');
  expect(screen.getByText('Packages').previousSibling?.textContent).toBe('3');
  expect(screen.queryByText('a (1.0)')).toBeNull();
  fireEvent.click(screen.getByText('Korvo'));
  expect(screen.getByText('a (1.0)')).toBeTruthy();
  expect(screen.getByText('c (1.0)')).toBeTruthy();
});

test('a failed update install shows its popup and ends the footer 2 s later', async () => {
  const { onUpdateInProgress } = setup(DATA, { installUpdate: vi.fn(async () => Promise.reject('SDK update failed with status: 500')) }, true);
  const button = await screen.findByRole('button', { name: /Update/ });
  await act(async () => vi.advanceTimersByTimeAsync(0));
  await act(async () => fireEvent.click(button));
  expect(onUpdateInProgress).toHaveBeenLastCalledWith(true);
  expect(screen.getByRole('dialog').textContent).toContain('Error: Failed to install updates');
  await act(async () => vi.advanceTimersByTimeAsync(2000));
  expect(onUpdateInProgress).toHaveBeenLastCalledWith(false);
});

test('a failed check from the button shows the banner until dismissed', async () => {
  const { dp } = setup(DATA);
  await act(async () => vi.advanceTimersByTimeAsync(0));
  dp.checkForUpdate.mockRejectedValueOnce('Failed to check for updates: down');
  await act(async () => fireEvent.click(screen.getByRole('button', { name: /Update/ })));
  expect(screen.getByText('Error: Failed to check for updates')).toBeTruthy();
  fireEvent.click(screen.getByRole('button', { name: '×' }));
  expect(screen.queryByText('Error: Failed to check for updates')).toBeNull();
});

test('the window\'s update outlives the tab: a new tab keeps Update disabled until after its end', async () => {
  let finish!: () => void;
  const dp = provider(true, { installUpdate: vi.fn(() => new Promise<void>((resolve) => (finish = resolve))) });
  const update = new UpdateRun(dp as unknown as StowlineDataProvider, () => {});
  const first = render(tab(dp, { hasUpdatesAvailable: true, update }));
  await act(async () => vi.advanceTimersByTimeAsync(0));
  await act(async () => fireEvent.click(screen.getByRole('button', { name: /Update/ })));
  first.unmount();
  render(tab(dp, { hasUpdatesAvailable: true, update }));
  await act(async () => vi.advanceTimersByTimeAsync(5000));
  const button = screen.getByRole('button', { name: /Update/ }) as HTMLButtonElement;
  expect(rests(button)).toBe(true);
  expect(update.getSnapshot().installing).toBe(true);
  fireEvent.click(button);
  await act(async () => update.press());
  expect(dp.installUpdate).toHaveBeenCalledTimes(1);
  await act(async () => finish());
  expect(update.getSnapshot().installing).toBe(true);
  expect(rests(button)).toBe(true);
  await act(async () => vi.advanceTimersByTimeAsync(2000));
  expect(update.getSnapshot().installing).toBe(false);
  expect(rests(button)).toBe(false);
});

test('Update waits while an SDK install or uninstall of the window runs', async () => {
  render(tab(provider(true), { hasUpdatesAvailable: true, sdkOperationRunning: true }));
  await act(async () => vi.advanceTimersByTimeAsync(0));
  expect(rests(screen.getByRole('button', { name: /Update/ }))).toBe(true);
});

// The banner and the popups belong to the tab that showed them; the update itself
// (its lock and the footer) belongs to the window and runs on.
test.each([
  {
    name: 'a failed install ends while another tab is shown',
    overrides: {
      installUpdate: vi.fn(async () => {
        await new Promise((r) => setTimeout(r, 100));
        throw 'SDK update failed with status: 500';
      }),
    },
    available: true,
    shown: 'Error: Failed to install updates',
  },
  {
    name: 'a successful install ends while another tab is shown',
    overrides: { installUpdate: vi.fn(() => new Promise<void>((r) => setTimeout(r, 100))) },
    available: true,
    shown: 'The Korvo SDK has been successfully updated',
  },
  {
    name: 'a failed check from the button, before the tab is left',
    overrides: {},
    available: false,
    shown: 'Error: Failed to check for updates',
  },
])('$name: its text is gone with the tab', async ({ overrides, available, shown }) => {
  const dp = provider(available, overrides);
  const update = new UpdateRun(dp as unknown as StowlineDataProvider, () => {});
  const first = render(tab(dp, { hasUpdatesAvailable: available, update }));
  await act(async () => vi.advanceTimersByTimeAsync(0));
  if (!available) dp.checkForUpdate.mockRejectedValueOnce('Failed to check for updates: down');
  await act(async () => fireEvent.click(screen.getByRole('button', { name: /Update/ })));
  if (!available) expect(screen.getByText(shown)).toBeTruthy();
  first.unmount();
  await act(async () => vi.advanceTimersByTimeAsync(500));
  render(tab(dp, { hasUpdatesAvailable: available, update }));
  await act(async () => vi.advanceTimersByTimeAsync(0));
  expect(screen.queryByText(shown)).toBeNull();
  expect(screen.queryByRole('dialog')).toBeNull();
  // The window's lock still holds until 2 s after the end.
  expect(update.getSnapshot().busy).toBe(true);
  await act(async () => vi.advanceTimersByTimeAsync(2000));
  expect(update.getSnapshot().busy).toBe(false);
  expect(screen.queryByText(shown)).toBeNull();
});

test.each(['Enter', ' '])('a category row takes the focus and %j opens and closes it', async (key) => {
  setup(DATA);
  const header = (await screen.findByText('Korvo')).closest<HTMLElement>('.tree-item-header')!;
  expect(header.tabIndex).toBe(0);
  act(() => header.focus());
  expect(document.activeElement).toBe(header);
  fireEvent.keyDown(header, { key });
  expect(screen.getByText('a (1.0)')).toBeTruthy();
  expect(header.getAttribute('aria-expanded')).toBe('true');
  expect(header.closest('.tree-item')!.classList.contains('selected')).toBe(true);
  fireEvent.keyDown(header, { key });
  expect(screen.queryByText('a (1.0)')).toBeNull();
});

// The badge "New" sits on the right of the wide button only: on the narrow one it would cover "Update".
test.each([
  { name: 'idle', sdkOperationRunning: false },
  { name: 'during an SDK operation', sdkOperationRunning: true },
])('the badge shows on the wide button only: $name', async ({ sdkOperationRunning }) => {
  render(tab(provider(true), { hasUpdatesAvailable: true, sdkOperationRunning }));
  await act(async () => vi.advanceTimersByTimeAsync(0));
  const button = screen.getByRole('button', { name: /Update/ });
  const badge = button.querySelector('.update-new-label') !== null;
  expect(badge).toBe(!sdkOperationRunning);
  expect(button.classList.contains('enabled')).toBe(badge);
});

test.each([
  ['a check', false, []],
  // The success box holds the keyboard until OK; then the focus goes back to Update.
  ['an install', true, ['OK']],
])('Update pressed from the keyboard keeps the focus through %s', async (_, available, steps) => {
  render(tab(provider(available), { hasUpdatesAvailable: available }));
  await act(async () => vi.advanceTimersByTimeAsync(0));
  const button = screen.getByRole('button', { name: /Update/ });
  act(() => button.focus());
  await act(async () => pressKey(button, 'Enter'));
  for (const step of steps) await act(async () => pressKey(screen.getByRole('button', { name: step }), 'Enter'));
  expect(focused()).toBe(button);
  expect(rests(button)).toBe(true);
  await act(async () => vi.advanceTimersByTimeAsync(2000));
  expect(focused()).toBe(button);
  expect(rests(button)).toBe(false);
});

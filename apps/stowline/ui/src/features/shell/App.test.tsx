// Window "main" on a host that the test plays: its commands, events and windows.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { extension } from '../../test/extensions';
import App from './App';
import { SPLASH_MS } from './SplashScreen';
import { SERVICE_RETRY_MS } from './useStowlineData';

const host = vi.hoisted(() => {
  const commands = new Map<string, () => Promise<unknown>>();
  const calls: string[] = [];
  const windowCalls: [string, string][] = [];
  const once = new Map<string, (e: { payload: unknown }) => void>();
  const win = (label: string) => ({
    label,
    isMaximized: async () => {
      windowCalls.push([label, 'isMaximized']);
      return true;
    },
    onResized: async () => () => {},
    outerPosition: async () => ({ x: 0, y: 0 }),
    outerSize: async () => ({ width: 900, height: 600 }),
    scaleFactor: async () => 1,
    setFocus: async () => {
      windowCalls.push([label, 'setFocus']);
    },
    once: async (name: string, handler: (e: { payload: unknown }) => void) => {
      once.set(`${label} ${name}`, handler);
      return () => {};
    },
  });
  return { commands, calls, windowCalls, once, win };
});

vi.mock('../../lib/host', () => {
  class WebviewWindow {
    constructor(label: string) {
      Object.assign(this, host.win(label));
    }
    static getByLabel(label: string) {
      return new WebviewWindow(label);
    }
  }
  return {
    dragRegion: {},
    HostEvent: { WEBVIEW_CREATED: 'created', WINDOW_DESTROYED: 'destroyed', WEBVIEW_ERROR: 'error' },
    WebviewWindow,
    currentWindow: () => host.win('main'),
    invoke: (cmd: string) => {
      host.calls.push(cmd);
      const answer = host.commands.get(cmd);
      return answer ? answer() : Promise.reject(`Command ${cmd} failed`);
    },
    listen: async () => () => {},
    logFailedSubscription: (p: Promise<unknown>) => p,
    emit: async () => {},
    openUrl: async () => {},
    openFileDialog: async () => null,
  };
});

const READY = { get_installed_packages: [{ id: 'p', name: 'p', version: '1', category: 'Korvo' }], get_sdk_status: { result: [] } };

/** The service answers the start-up commands (or, with `down`, refuses them). */
function service(down: boolean) {
  for (const [cmd, answer] of Object.entries(READY))
    host.commands.set(cmd, () => (down ? Promise.reject('Failed to fetch: connection refused') : Promise.resolve(answer)));
  host.commands.set('check_for_update', async () => false);
  host.commands.set('get_extension_sdk_data', () => (down ? Promise.reject('down') : Promise.resolve([extension('a')])));
  host.commands.set('get_available_platform_versions_with_status', async () =>
    down ? Promise.reject('down') : { korvo_versions: ['10.0'], tv_versions: ['9.0'], installed_versions: {} },
  );
}

const count = (cmd: string) => host.calls.filter((c) => c === cmd).length;
const advance = (ms: number) => act(async () => vi.advanceTimersByTimeAsync(ms));

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  for (const m of ['log', 'error', 'debug', 'warn'] as const) vi.spyOn(console, m).mockImplementation(() => {});
  host.commands.clear();
  host.calls.length = 0;
  host.windowCalls.length = 0;
  host.once.clear();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

test('the title bar of the splash is the one of the full view', async () => {
  service(false);
  render(<App />);
  const bar = document.querySelector('.title-bar');
  await advance(0);
  expect(screen.getByLabelText('Restore')).toBeTruthy();
  expect(screen.getByText('Loading Stowline...')).toBeTruthy();
  await advance(SPLASH_MS);
  expect(screen.queryByText('Loading Stowline...')).toBeNull();
  expect(document.querySelector('.app-header')).toBeTruthy();
  expect(document.querySelector('.title-bar')).toBe(bar);
  // Its maximized state was read once and is still known.
  expect(host.windowCalls.filter(([, call]) => call === 'isMaximized')).toHaveLength(1);
  expect(screen.getByLabelText('Restore')).toBeTruthy();
});

test('a service started after the window is picked up, and then asked no more', async () => {
  service(true);
  render(<App />);
  await advance(SPLASH_MS);
  expect(screen.getByText('Server is not ready. Please wait for the server to start.')).toBeTruthy();
  await advance(SERVICE_RETRY_MS);
  expect(count('get_sdk_status')).toBe(2);
  expect(count('get_installed_packages')).toBe(2);

  service(false);
  await advance(SERVICE_RETRY_MS);
  expect(await screen.findByText('Categories')).toBeTruthy();
  expect(screen.queryByText('Server is not ready. Please wait for the server to start.')).toBeNull();
  // The versions it could not give at start-up are fetched too.
  expect(count('get_available_platform_versions_with_status')).toBe(2);
  const asked = count('get_sdk_status');
  await advance(SERVICE_RETRY_MS * 3);
  expect(count('get_sdk_status')).toBe(asked);
});

test.each([
  ['Extension SDK', 'Ext a'],
  ['Advanced SDK Installation', '10.0 Korvo'],
  ['Installed Packages', 'Categories'],
])('the tab "%s", shown while the service was away, lists what the service has once it is found', async (tab, item) => {
  service(true);
  render(<App />);
  await advance(SPLASH_MS);
  fireEvent.click(screen.getByRole('tab', { name: tab }));
  await advance(0);
  service(false);
  await advance(SERVICE_RETRY_MS);
  expect(await screen.findByText(item)).toBeTruthy();
});

test('the window asks no more once it is gone', async () => {
  service(true);
  const { unmount } = render(<App />);
  await advance(SERVICE_RETRY_MS);
  unmount();
  const asked = count('get_sdk_status');
  await advance(SERVICE_RETRY_MS * 3);
  expect(count('get_sdk_status')).toBe(asked);
});

test('a press on the dimmed window brings the repository window to the front', async () => {
  service(false);
  render(<App />);
  await advance(SPLASH_MS);
  fireEvent.click(screen.getByText('Repository'));
  await advance(0);
  act(() => host.once.get('repository created')?.({ payload: null }));
  const overlay = document.querySelector('.repo-window-overlay')!;
  // Nothing else of the window takes input meanwhile.
  expect(screen.getByText('Repository').closest('[inert]')).not.toBeNull();
  expect(screen.getByText('Extension SDK').closest('[inert]')).not.toBeNull();
  expect(overlay.closest('[inert]')).toBeNull();

  host.windowCalls.length = 0;
  fireEvent.mouseDown(overlay);
  await advance(0);
  expect(host.windowCalls).toEqual([['repository', 'setFocus']]);

  act(() => host.once.get('repository destroyed')?.({ payload: null }));
  expect(document.querySelector('.repo-window-overlay')).toBeNull();
  expect(document.querySelector('[inert]')).toBeNull();
});

test('the tabs are buttons in reading order', async () => {
  service(false);
  render(<App />);
  await advance(SPLASH_MS);
  const tabs = screen.getAllByRole('tab');
  expect(tabs.map((t) => [t.tagName, t.textContent, t.tabIndex, t.getAttribute('aria-selected')])).toEqual([
    ['BUTTON', 'Installed Packages', 0, 'true'],
    ['BUTTON', 'Advanced SDK Installation', 0, 'false'],
    ['BUTTON', 'Extension SDK', 0, 'false'],
  ]);
  fireEvent.click(tabs[2]);
  expect(screen.getByRole('tab', { name: 'Extension SDK' }).getAttribute('aria-selected')).toBe('true');
});

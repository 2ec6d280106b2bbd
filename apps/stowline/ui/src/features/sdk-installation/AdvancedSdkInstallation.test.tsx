import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import type { StowlineDataProvider } from '../../lib/StowlineDataProvider';
import type { PlatformVersionsView, ProgressPayload } from '../../lib/types';
import { focused, pressKey, rests } from '../../test/keyboard';
import { AdvancedSdkInstallation } from './AdvancedSdkInstallation';

afterEach(cleanup);

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function setup(overrides: Record<string, unknown> = {}, props: { korvo?: string; updateRunning?: boolean } = {}) {
  let progress: ((p: ProgressPayload) => void) | null = null;
  const provider = {
    getAvailablePlatformVersionsWithStatus: vi.fn(async (): Promise<PlatformVersionsView> => ({
      korvoVersions: ['10.0'],
      tvVersions: ['9.0'],
      installedVersions: { '10.0-Korvo': false, '9.0-TV': false },
    })),
    installSdk: vi.fn(async () => {}),
    uninstallSdk: vi.fn(async () => {}),
    refreshPackages: vi.fn(async () => {}),
    onProgressChange: vi.fn((l: (p: ProgressPayload) => void) => {
      progress = l;
      return () => {};
    }),
  };
  Object.assign(provider, overrides);
  const onSdkVersionsChange = vi.fn();
  render(
    <AdvancedSdkInstallation
      dataProvider={provider as unknown as StowlineDataProvider}
      sdkStatus={{ result: [] }}
      preFetchedSdkVersions={[]}
      preFetchedAvailableVersions={{ korvo: props.korvo ?? '10.0', tv: '9.0' }}
      onSdkVersionsChange={onSdkVersionsChange}
      updateRunning={props.updateRunning}
    />,
  );
  const card = (label: string) => screen.getByText(label).closest('.sdk-container-card') as HTMLElement;
  return { provider, card, progress: (p: ProgressPayload) => act(() => progress?.(p)), onSdkVersionsChange };
}

const installButton = (card: HTMLElement) => card.querySelector('button') as HTMLButtonElement;

test('a status refresh started by progress does not wipe a failure that came after it', async () => {
  const install = deferred<void>();
  const late = deferred<PlatformVersionsView>();
  const { provider, card, progress } = setup({ installSdk: vi.fn(() => install.promise) });
  fireEvent.click(installButton(card('10.0 Korvo')));
  expect(card('10.0 Korvo').textContent).toContain('Installing...');
  provider.getAvailablePlatformVersionsWithStatus.mockReturnValueOnce(late.promise);
  progress({ operation: 'install_sdk', progress: 40 });
  await act(async () => install.reject('SDK installation failed with status: 500'));
  await act(async () => late.resolve({ korvoVersions: ['10.0'], tvVersions: ['9.0'], installedVersions: { '10.0-Korvo': false } }));
  expect(card('10.0 Korvo').textContent).toContain('Error');
  expect(rests(installButton(card('10.0 Korvo')))).toBe(false);
});

test('a successful install whose package reload fails is shown installed', async () => {
  const { provider, card, onSdkVersionsChange } = setup({
    refreshPackages: vi.fn(async () => Promise.reject('Failed to fetch installed packages: down')),
  });
  provider.getAvailablePlatformVersionsWithStatus.mockResolvedValue({
    korvoVersions: ['10.0'],
    tvVersions: ['9.0'],
    installedVersions: { '10.0-Korvo': true },
  });
  await act(async () => fireEvent.click(installButton(card('10.0 Korvo'))));
  expect(provider.installSdk).toHaveBeenCalledWith('10.0', '10.0 Korvo');
  expect(card('10.0 Korvo').textContent).toContain('Uninstall');
  expect(card('10.0 Korvo').textContent).not.toContain('Error');
  expect(onSdkVersionsChange).toHaveBeenCalledWith([{ PlatformVersion: '10.0', DevGroup: 'Korvo', Installed: true }], {
    korvo: '10.0',
    tv: '9.0',
  });
});

test.each([
  ['declined', 'Close', 0],
  ['accepted', 'Accept', 1],
])('a TV install asks for the licence first (%s)', async (_name, button, calls) => {
  const { provider, card } = setup();
  fireEvent.click(installButton(card('9.0 TV')));
  expect(screen.getByText('Emulator Software License Agreement')).toBeTruthy();
  await act(async () => fireEvent.click(screen.getByRole('button', { name: button })));
  expect(screen.queryByText('Emulator Software License Agreement')).toBeNull();
  expect(provider.installSdk).toHaveBeenCalledTimes(calls);
  if (calls) expect(provider.installSdk).toHaveBeenCalledWith('9.0', 'TV');
});

test('one operation at a time: every other card rests while one runs', async () => {
  const install = deferred<void>();
  const { provider, card } = setup({ installSdk: vi.fn(() => install.promise) });
  fireEvent.click(installButton(card('10.0 Korvo')));
  fireEvent.click(installButton(card('10.0 Korvo')));
  expect(rests(installButton(card('8.0 Korvo')))).toBe(true);
  expect(card('8.0 Korvo').className).toContain('disabled');
  expect(provider.installSdk).toHaveBeenCalledTimes(1);
  await act(async () => install.resolve());
  expect(rests(installButton(card('8.0 Korvo')))).toBe(false);
});

test('the twin card of a shared status key rests while its twin runs', async () => {
  const install = deferred<void>();
  const { card } = setup({ installSdk: vi.fn(() => install.promise) }, { korvo: '6.5' });
  fireEvent.click(installButton(card('6.5 Korvo')));
  expect(card('6.5 Korvo').className).toContain('in-progress');
  expect(card('6.5 IOT-Headed + Mobile').className).toContain('disabled');
  expect(card('6.5 IOT-Headed + Mobile').className).not.toContain('in-progress');
  await act(async () => install.resolve());
  expect(card('6.5 IOT-Headed + Mobile').className).not.toContain('disabled');
});

test('while an SDK update runs every card rests and takes no click', () => {
  const { provider, card } = setup({}, { updateRunning: true });
  for (const label of ['10.0 Korvo', '9.0 TV', '8.0 Korvo']) {
    expect(card(label).className).toContain('disabled');
    expect(rests(installButton(card(label)))).toBe(true);
  }
  fireEvent.click(installButton(card('10.0 Korvo')));
  expect(provider.installSdk).not.toHaveBeenCalled();
});

test.each([
  ['10.0 Korvo', []],
  // The licence comes first; once accepted the focus goes back to the card's button.
  ['9.0 TV', ['Accept']],
])('the button of %s pressed from the keyboard keeps the focus while its operation runs and after', async (label, steps) => {
  const install = deferred<void>();
  const { card } = setup({ installSdk: vi.fn(() => install.promise) });
  const button = installButton(card(label));
  act(() => button.focus());
  await act(async () => pressKey(button, 'Enter'));
  for (const step of steps) {
    const control = screen.getByRole('button', { name: step });
    act(() => control.focus());
    await act(async () => pressKey(control, 'Enter'));
  }
  await act(async () => {});
  expect(card(label).textContent).toContain('Installing...');
  expect(focused()).toBe(button);
  await act(async () => install.resolve());
  expect(card(label).textContent).not.toContain('Installing...');
  expect(focused()).toBe(button);
  expect(rests(button)).toBe(false);
});

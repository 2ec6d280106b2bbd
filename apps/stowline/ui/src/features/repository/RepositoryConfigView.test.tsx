import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import type { StowlineDataProvider } from '../../lib/StowlineDataProvider';
import type { OperationResult, RepositoryUrls } from '../../lib/types';
import { APPLY_SILENCE_MS, RepositoryConfigView } from './RepositoryConfigView';
import { LOG_HINT, TEXTS } from './repositoryUrls';
import { focused, pressKey } from '../../test/keyboard';

const host = vi.hoisted(() => ({
  listeners: new Map<string, (e: { payload: unknown }) => void>(),
  emitted: [] as [string, unknown][],
}));
vi.mock('../../lib/host', () => ({
  dragRegion: {},
  listen: vi.fn(async (name: string, handler: (e: { payload: unknown }) => void) => {
    host.listeners.set(name, handler);
    return () => host.listeners.delete(name);
  }),
  emit: vi.fn(async (name: string, payload: unknown) => {
    host.emitted.push([name, payload]);
  }),
  openFileDialog: vi.fn(async () => null),
}));

const SAVED: RepositoryUrls = {
  korvoRepositoryUrl: 'https://packages.korvo.example/sdk/korvostudio/official/',
  tvRepositoryUrl: 'https://packages.korvo.example/sdk/extensions/tv_extensions/',
  iotRepositoryUrl: 'https://packages.korvo.example/sdk/extensions/Korvo_IoT_Headed/',
};

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  host.listeners.clear();
  host.emitted.length = 0;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

async function setup(
  apply: () => Promise<OperationResult> = async () => ({ success: true, message: 'ok' }),
  onClose: () => void | Promise<void> = vi.fn(),
) {
  const provider = {
    getRepositoryConfig: vi.fn(async () => ({ ...SAVED })),
    applyRepositoryUrl: vi.fn(apply),
    onProgressChange: vi.fn(() => () => {}),
  };
  const onRepositoryChange = vi.fn();
  render(
    <RepositoryConfigView
      dataProvider={provider as unknown as StowlineDataProvider}
      onClose={onClose}
      onRepositoryChange={onRepositoryChange}
    />,
  );
  await act(async () => vi.advanceTimersByTimeAsync(300));
  await screen.findByPlaceholderText('Enter Korvo repository URL');
  return { provider, onClose: onClose as ReturnType<typeof vi.fn>, onRepositoryChange };
}

const input = (placeholder: string) => screen.getByPlaceholderText(placeholder) as HTMLInputElement;
const applyButton = () => screen.getByRole('button', { name: /^Apply/ }) as HTMLButtonElement;

test('asks window main for its SDK state and follows it', async () => {
  await setup();
  expect(host.emitted).toContainEqual(['request-sdk-operation-state', {}]);
  fireEvent.change(input('Enter TV repository URL'), { target: { value: '/opt/tv.zip' } });
  expect(applyButton().disabled).toBe(false);
  act(() => host.listeners.get('sdk-operation-in-progress')?.({ payload: { inProgress: true } }));
  expect(applyButton().disabled).toBe(true);
});

test.each([
  ['https://repo.corp/other/', SAVED.tvRepositoryUrl, `Invalid Korvo repository URL: ${TEXTS.korvoPatternMismatch}`],
  ['repo.corp/packages/korvo_sdk', SAVED.tvRepositoryUrl, `Invalid Korvo repository URL: ${TEXTS.invalidUrlFormat}`],
  [SAVED.korvoRepositoryUrl, 'https://repo.corp/other/', `Invalid TV repository URL: ${TEXTS.tvPatternMismatch}`],
])('Apply refuses %s / %s', async (korvo, tv, text) => {
  const { provider } = await setup();
  fireEvent.change(input('Enter Korvo repository URL'), { target: { value: korvo } });
  fireEvent.change(input('Enter TV repository URL'), { target: { value: tv } });
  fireEvent.click(applyButton());
  expect(screen.getByRole('dialog').textContent).toContain(text);
  expect(screen.getByRole('dialog').textContent).toContain("See 'Korvo Log' for more details");
  expect(provider.applyRepositoryUrl).not.toHaveBeenCalled();
  fireEvent.click(screen.getByRole('button', { name: 'OK' }));
  expect(input('Enter Korvo repository URL').value).toBe(korvo);
});

test('a successful apply tells window main and OK closes the window', async () => {
  const { provider, onClose, onRepositoryChange } = await setup();
  fireEvent.change(input('Enter TV repository URL'), { target: { value: 'C:/sdk/tv.zip' } });
  expect(screen.getByText('tv, LOCAL')).toBeTruthy();
  fireEvent.click(applyButton());
  await act(async () => vi.advanceTimersByTimeAsync(300));
  expect(provider.applyRepositoryUrl).toHaveBeenCalledWith(SAVED.korvoRepositoryUrl, 'C:/sdk/tv.zip');
  expect(screen.getByText('Repository configuration and SDK initialization completed successfully')).toBeTruthy();
  expect(host.emitted).toContainEqual(['repository-config-changed', { success: true }]);
  expect(applyButton().disabled).toBe(true);
  fireEvent.click(screen.getByRole('button', { name: 'OK' }));
  expect(onClose).toHaveBeenCalledTimes(1);
  expect(onRepositoryChange).toHaveBeenCalledTimes(2);
});

test('a refused apply shows the message with the hint and keeps Apply for another try', async () => {
  await setup(async () => ({ success: false, message: 'Operation failed: boom' }));
  fireEvent.change(input('Enter TV repository URL'), { target: { value: '/opt/tv.zip' } });
  fireEvent.click(applyButton());
  await act(async () => vi.advanceTimersByTimeAsync(300));
  expect(screen.getByRole('dialog').textContent).toBe(`Repository ConfigurationOperation failed: boom${LOG_HINT}OK`);
  fireEvent.click(screen.getByRole('button', { name: 'OK' }));
  expect(applyButton().disabled).toBe(false);
});

test('an apply that never answers frees the window but cannot be started twice', async () => {
  const { provider, onClose } = await setup(() => new Promise<OperationResult>(() => {}));
  fireEvent.change(input('Enter TV repository URL'), { target: { value: '/opt/tv.zip' } });
  fireEvent.click(applyButton());
  expect(screen.getByRole('dialog').textContent).toContain('Applying repository configuration and initializing SDK...');
  await act(async () => vi.advanceTimersByTimeAsync(APPLY_SILENCE_MS));
  fireEvent.click(screen.getByRole('button', { name: 'OK' }));
  expect(screen.queryByRole('dialog')).toBeNull();
  expect(applyButton().disabled).toBe(true);
  expect(applyButton().textContent).toBe('Applying');
  fireEvent.click(screen.getByRole('button', { name: 'Close' }));
  expect(onClose).toHaveBeenCalled();
  expect(provider.applyRepositoryUrl).toHaveBeenCalledTimes(1);
});

test('regaining visibility keeps typed values that were not applied', async () => {
  const { provider } = await setup();
  fireEvent.change(input('Enter TV repository URL'), { target: { value: '/opt/tv.zip' } });
  provider.getRepositoryConfig.mockResolvedValue({ ...SAVED, korvoRepositoryUrl: 'https://x/packages/korvo_sdk/' });
  document.dispatchEvent(new Event('visibilitychange'));
  await act(async () => vi.advanceTimersByTimeAsync(300));
  expect(input('Enter TV repository URL').value).toBe('/opt/tv.zip');
  expect(input('Enter Korvo repository URL').value).toBe(SAVED.korvoRepositoryUrl);
  expect(applyButton().disabled).toBe(false);
});

test('regaining visibility without edits shows the service values', async () => {
  const { provider } = await setup();
  provider.getRepositoryConfig.mockResolvedValue({ ...SAVED, korvoRepositoryUrl: 'https://x/packages/korvo_sdk/' });
  document.dispatchEvent(new Event('visibilitychange'));
  await act(async () => vi.advanceTimersByTimeAsync(300));
  expect(input('Enter Korvo repository URL').value).toBe('https://x/packages/korvo_sdk/');
  expect(applyButton().disabled).toBe(true);
});

test('the close the window asks for is its only close, however long it takes', async () => {
  const pageClose = vi.spyOn(window, 'close').mockImplementation(() => {});
  const { onClose } = await setup(undefined, vi.fn(() => new Promise<void>(() => {})));
  fireEvent.click(screen.getByRole('button', { name: 'Close' }));
  await act(async () => vi.advanceTimersByTimeAsync(60_000));
  expect(onClose).toHaveBeenCalledTimes(1);
  expect(pageClose).not.toHaveBeenCalled();
  pageClose.mockRestore();
});

test('OK of the box that follows a refused apply gives the focus back to Apply', async () => {
  await setup(async () => ({ success: false, message: 'Operation failed: boom' }));
  fireEvent.change(input('Enter TV repository URL'), { target: { value: '/opt/tv.zip' } });
  const apply = applyButton();
  act(() => apply.focus());
  pressKey(apply, 'Enter');
  await act(async () => vi.advanceTimersByTimeAsync(300));
  pressKey(screen.getByRole('button', { name: 'OK' }), 'Enter');
  await act(async () => {});
  expect(focused()).toBe(applyButton());
});

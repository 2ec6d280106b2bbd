import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { closeRepositoryWindow } from './closeRepositoryWindow';

const host = vi.hoisted(() => ({ close: vi.fn<() => Promise<void>>() }));
vi.mock('../../lib/host', () => ({ currentWindow: () => ({ close: host.close }) }));

let pageClose: ReturnType<typeof vi.spyOn>;
let logged: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  vi.useFakeTimers();
  host.close.mockReset();
  pageClose = vi.spyOn(window, 'close').mockImplementation(() => {});
  logged = vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  pageClose.mockRestore();
  logged.mockRestore();
  vi.useRealTimers();
});

test.each([
  ['at once', async () => {}],
  ['after a while', () => new Promise<void>((resolve) => setTimeout(resolve, 10_000))],
  ['never', () => new Promise<void>(() => {})],
])('a close the host takes (answered %s) is the only close of the window', async (_, answer) => {
  host.close.mockImplementation(answer);
  void closeRepositoryWindow();
  await vi.advanceTimersByTimeAsync(60_000);
  expect(host.close).toHaveBeenCalledTimes(1);
  expect(pageClose).not.toHaveBeenCalled();
});

test('when the host cannot close the window, the page closes its own', async () => {
  host.close.mockRejectedValue('window not found');
  await closeRepositoryWindow();
  expect(logged).toHaveBeenCalledWith('Failed to close window:', 'window not found');
  expect(pageClose).toHaveBeenCalledTimes(1);
});

// The host's page API (host/js) as both front ends use it: a subscription that
// fails is logged with what failed, never rejects unhandled, and stops no other.
import { afterEach, expect, test, vi } from 'vitest';
import { listen, logFailedSubscription, once } from '@korvo/host';

const g = globalThis as { __HOST_INTERNALS__?: unknown };

afterEach(() => {
  delete g.__HOST_INTERNALS__;
  vi.restoreAllMocks();
});

test.each([
  ['the bridge refuses', () => Promise.reject('event.listen not allowed by ACL'), 'event.listen not allowed by ACL'],
  ['the bridge throws', () => {
    throw new Error('bridge closed');
  }, 'bridge closed'],
])('a failed first subscription (%s) is logged and the later ones go ahead', async (_, failing, cause) => {
  const asked: string[] = [];
  g.__HOST_INTERNALS__ = {
    listen: (name: string) => (asked.push(name), name === 'progress' ? failing() : Promise.resolve(() => {})),
    once: (name: string) => (asked.push(name), Promise.resolve(() => {})),
  };
  const error = vi.spyOn(console, 'error').mockImplementation(() => {});
  const removers = await Promise.all([
    logFailedSubscription(listen('progress', () => {}), '"progress"'),
    logFailedSubscription(listen('server-log', () => {}), '"server-log"'),
    logFailedSubscription(once('host://destroyed', () => {}), '"host://destroyed" of window "repository"'),
  ]);
  expect(asked).toEqual(['progress', 'server-log', 'host://destroyed']);
  expect(removers.every((r) => typeof r === 'function')).toBe(true);
  expect(() => removers[0]()).not.toThrow();
  expect(error).toHaveBeenCalledTimes(1);
  expect(error).toHaveBeenCalledWith('Failed to subscribe to "progress":', cause);
});

test('without the host bridge a subscription rejects instead of throwing', async () => {
  await expect(listen('progress', () => {})).rejects.toMatch('the host bridge is missing');
  await expect(once('progress', () => {})).rejects.toMatch('the host bridge is missing');
});

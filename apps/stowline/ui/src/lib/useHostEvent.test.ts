// A component's host event: one subscription for its whole life, events to the
// handler of its latest render, removed when it unmounts.
import { renderHook } from '@testing-library/react';
import { afterEach, expect, test } from 'vitest';
import { useHostEvent } from './useHostEvent';

const g = globalThis as { __HOST_INTERNALS__?: unknown };

afterEach(() => {
  delete g.__HOST_INTERNALS__;
});

test('subscribes once, delivers to the latest handler and unsubscribes on unmount', async () => {
  const listeners: ((e: { payload: string }) => void)[] = [];
  let removed = 0;
  g.__HOST_INTERNALS__ = {
    listen: (_: string, handler: (e: { payload: string }) => void) => {
      listeners.push(handler);
      return Promise.resolve(() => removed++);
    },
  };
  const seen: string[] = [];
  const { rerender, unmount } = renderHook(({ tag }) => useHostEvent<string>('progress', (e) => seen.push(`${tag}:${e.payload}`)), {
    initialProps: { tag: 'first' },
  });
  rerender({ tag: 'second' });
  listeners[0]({ payload: 'a' });
  expect(listeners).toHaveLength(1);
  expect(seen).toEqual(['second:a']);
  unmount();
  await Promise.resolve();
  await Promise.resolve();
  expect(removed).toBe(1);
});

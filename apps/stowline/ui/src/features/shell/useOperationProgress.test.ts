// The window's operation state as host events drive it.
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { useOperationProgress } from './useOperationProgress';

const g = globalThis as { __HOST_INTERNALS__?: unknown };
let handlers: Map<string, (e: { payload: unknown }) => void>;
let emitted: [string, unknown][];

beforeEach(() => {
  handlers = new Map();
  emitted = [];
  g.__HOST_INTERNALS__ = {
    listen: (name: string, handler: (e: { payload: unknown }) => void) => {
      handlers.set(name, handler);
      return Promise.resolve(() => handlers.delete(name));
    },
    emit: (name: string, payload: unknown) => {
      emitted.push([name, payload]);
      return Promise.resolve();
    },
  };
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

afterEach(() => {
  delete g.__HOST_INTERNALS__;
  vi.restoreAllMocks();
});

const fire = (name: string, payload: unknown) => act(() => handlers.get(name)!({ payload }));

test('the first package of a burst of progress events names the operation; later ones update the values only', () => {
  const { result } = renderHook(() => useOperationProgress(false));
  act(() => {
    handlers.get('progress')!({ payload: { package_id: 'first', process_id: 'p1', progress: 10 } });
    handlers.get('progress')!({ payload: { package_id: 'second', process_id: 'p2', progress: 20 } });
  });
  expect(result.current.operationInProgress).toEqual({ version: 'first', label: 'p1', type: 'install' });
  expect(result.current.progress).toMatchObject({ processId: 'p2', progress: 20 });
});

test('other windows learn whether an operation runs, also when they ask', () => {
  const { result, rerender } = renderHook(({ updating }) => useOperationProgress(updating), {
    initialProps: { updating: false },
  });
  act(() => {
    result.current.setIsInstalling(true);
    result.current.setOperationInProgress({ version: '9.0', label: '9.0 TV', type: 'install' });
  });
  expect(emitted.at(-1)).toEqual(['sdk-operation-in-progress', { inProgress: true }]);
  expect(result.current.sdkOperation?.version).toBe('9.0');
  act(() => result.current.setIsInstalling(false));
  expect(emitted.at(-1)).toEqual(['sdk-operation-in-progress', { inProgress: false }]);
  rerender({ updating: true });
  emitted = [];
  fire('request-sdk-operation-state', null);
  expect(emitted).toEqual([['sdk-operation-in-progress', { inProgress: true }]]);
});

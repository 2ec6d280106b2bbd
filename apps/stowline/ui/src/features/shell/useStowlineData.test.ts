// Loads that overlap: an answer is applied only when nothing newer has been.
import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import type { StowlineDataProvider } from '../../lib/StowlineDataProvider';
import type { StowlineData } from '../../lib/types';
import { SERVICE_RETRY_MS, useStowlineData } from './useStowlineData';

vi.mock('../../lib/host', () => ({
  listen: async () => () => {},
  logFailedSubscription: (p: Promise<unknown>) => p,
}));

const NOT_READY: StowlineData = { packages: [], sdkStatus: null };
const data = (name: string): StowlineData => ({
  packages: [{ id: name, name, version: '1', category: 'Korvo' } as StowlineData['packages'][number]],
  sdkStatus: { result: [] },
});

function setup() {
  const answers: ((d: StowlineData) => void)[] = [];
  const provider = {
    getStowlineData: vi.fn(() => new Promise<StowlineData>((resolve) => answers.push(resolve))),
    checkForUpdate: vi.fn(async () => false),
    onStowlineDataChange: vi.fn(() => () => {}),
  };
  const hook = renderHook(() => useStowlineData(provider as unknown as StowlineDataProvider));
  return { answers, provider, hook };
}

const answer = (resolve: (d: StowlineData) => void, d: StowlineData) => act(async () => resolve(d));
const shown = (hook: ReturnType<typeof setup>['hook']) => hook.result.current.stowlineData.packages[0]?.id ?? null;

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

test('a retry that answers after a newer load is dropped', async () => {
  const { answers, hook } = setup();
  await answer(answers[0], NOT_READY); // the start-up load: no service yet
  await act(async () => vi.advanceTimersByTimeAsync(SERVICE_RETRY_MS)); // a retry asks
  expect(answers).toHaveLength(2);
  void act(() => void hook.result.current.reload()); // a newer load, e.g. after an operation
  expect(answers).toHaveLength(3);
  await answer(answers[2], data('newer'));
  await answer(answers[1], data('older'));
  expect(shown(hook)).toBe('newer');
});

test('a load that answers after a newer write is dropped', async () => {
  const { answers, hook } = setup();
  act(() => hook.result.current.setStowlineData(data('written')));
  await answer(answers[0], data('loaded-before'));
  expect(shown(hook)).toBe('written');
});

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

function setup(onServiceFound?: () => void) {
  const answers: ((d: StowlineData) => void)[] = [];
  const provider = {
    getStowlineData: vi.fn(() => new Promise<StowlineData>((resolve) => answers.push(resolve))),
    checkForUpdate: vi.fn(async () => false),
    onStowlineDataChange: vi.fn(() => () => {}),
  };
  const hook = renderHook(() => useStowlineData(provider as unknown as StowlineDataProvider, onServiceFound));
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

test('a retry whose answer was dropped as stale asks again until a ready answer is applied', async () => {
  const found = vi.fn();
  const { answers, hook } = setup(found);
  await answer(answers[0], NOT_READY);
  await act(async () => vi.advanceTimersByTimeAsync(SERVICE_RETRY_MS)); // a retry asks
  void act(() => void hook.result.current.reload()); // a newer load asks
  await answer(answers[2], NOT_READY); // the newer load: no service yet
  await answer(answers[1], data('stale')); // the retry's answer comes after it and is dropped
  expect(shown(hook)).toBeNull();
  await act(async () => vi.advanceTimersByTimeAsync(SERVICE_RETRY_MS));
  expect(answers).toHaveLength(4);
  await answer(answers[3], data('found'));
  expect(shown(hook)).toBe('found');
  expect(found).toHaveBeenCalledTimes(1);
});

test('the service is found by whichever load brings it first, and found once', async () => {
  const found = vi.fn();
  const { answers, hook } = setup(found);
  await answer(answers[0], NOT_READY);
  void act(() => void hook.result.current.reload());
  await answer(answers[1], data('found'));
  expect(found).toHaveBeenCalledTimes(1);
  await act(async () => vi.advanceTimersByTimeAsync(SERVICE_RETRY_MS * 2));
  expect(answers).toHaveLength(2);
  void act(() => void hook.result.current.reload());
  await answer(answers[2], data('again'));
  expect(found).toHaveBeenCalledTimes(1);
});

test('a service that answers the start-up load is not found late', async () => {
  const found = vi.fn();
  const { answers } = setup(found);
  await answer(answers[0], data('there'));
  expect(found).not.toHaveBeenCalled();
});

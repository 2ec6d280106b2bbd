import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { creationStatusStore } from '../../lib/certificateStore';
import { CreationStatus } from '../../lib/types';
import { BrevaneCountdownView } from './BrevaneCountdownView';
import { TimedProgressBar } from './TimedProgressBar';
import { formatCountdown, nextProgress } from './waiting';

beforeEach(() => {
  vi.useFakeTimers();
  creationStatusStore.set(CreationStatus.Ongoing);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const tick = (ms: number) => act(() => vi.advanceTimersByTime(ms));
const barValue = () => Number(screen.getByRole('progressbar').getAttribute('aria-valuenow'));

test('the bar reaches 100 on its 626th step', () => {
  let v = 0;
  for (let i = 0; i < 625; i++) v = nextProgress(v);
  expect(v).toBeLessThan(100);
  expect(nextProgress(v)).toBe(100);
});

test.each([
  [300, '05:00'],
  [299, '04:59'],
  [61, '01:01'],
  [9, '00:09'],
  [0, '00:00'],
])('formatCountdown(%i) = %s', (s, text) => expect(formatCountdown(s)).toBe(text));

describe('TimedProgressBar', () => {
  test('full after about 10 s, and it keeps waiting while the creation runs', () => {
    const onComplete = vi.fn();
    render(<TimedProgressBar onComplete={onComplete} />);
    tick(625 * 16);
    expect(barValue()).toBeLessThan(100);
    tick(16);
    expect(barValue()).toBe(100);
    tick(60_000);
    expect(onComplete).not.toHaveBeenCalled();
    act(() => creationStatusStore.set(CreationStatus.Success));
    expect(onComplete).toHaveBeenCalledTimes(1);
  });

  test.each([
    ['success fills it', CreationStatus.Success, 100],
    ['failure leaves it where it is', CreationStatus.Failed, 30],
  ])('%s', (_, status, value) => {
    const onComplete = vi.fn();
    render(<TimedProgressBar onComplete={onComplete} />);
    tick(3000);
    act(() => creationStatusStore.set(status));
    tick(5000);
    expect(barValue()).toBeCloseTo(value, 0);
    expect(onComplete).toHaveBeenCalledTimes(1);
  });
});

describe('BrevaneCountdownView', () => {
  test('holds at 00:00 while the creation runs, ends when it ends', () => {
    const onComplete = vi.fn();
    render(<BrevaneCountdownView onComplete={onComplete} />);
    expect(screen.getByTestId('countdown').textContent).toBe('05:00');
    tick(299_000);
    expect(screen.getByTestId('countdown').textContent).toBe('00:01');
    tick(1000);
    expect(screen.getByTestId('countdown').textContent).toBe('00:00');
    tick(120_000);
    expect(screen.getByTestId('countdown').textContent).toBe('00:00');
    expect(onComplete).not.toHaveBeenCalled();
    act(() => creationStatusStore.set(CreationStatus.Failed));
    expect(onComplete).toHaveBeenCalledTimes(1);
  });

  test('an early end stops the clock', () => {
    const onComplete = vi.fn();
    render(<BrevaneCountdownView onComplete={onComplete} />);
    tick(10_000);
    act(() => creationStatusStore.set(CreationStatus.Success));
    tick(10_000);
    expect(screen.getByTestId('countdown').textContent).toBe('04:50');
    expect(onComplete).toHaveBeenCalledTimes(1);
  });
});

import { useStore } from '@nanostores/react';
import { useEffect, useRef, useState } from 'react';
import { creationStatusStore } from '../../lib/certificateStore';
import { CreationStatus } from '../../lib/types';

/**
 * A waiting view's clock: `next` advances the value every `intervalMs` until it
 * returns `last`, where the clock stops and waits. The view ends once, when the
 * creation ends; `onEnd` may adjust the value then (success or failure).
 */
export function useCreationClock(
  start: number,
  last: number,
  intervalMs: number,
  next: (value: number) => number,
  onComplete: () => void,
  onEnd?: (status: CreationStatus, set: (value: number) => void) => void,
): number {
  const status = useStore(creationStatusStore);
  const [value, setValue] = useState(start);
  const timer = useRef<ReturnType<typeof setInterval> | undefined>(undefined);
  const ended = useRef(false);

  useEffect(() => {
    timer.current = setInterval(() => {
      setValue((v) => {
        const n = next(v);
        if (n === last) clearInterval(timer.current);
        return n;
      });
    }, intervalMs);
    return () => clearInterval(timer.current);
  }, [intervalMs, last, next]);

  useEffect(() => {
    if (ended.current || (status !== CreationStatus.Success && status !== CreationStatus.Failed)) return;
    ended.current = true;
    clearInterval(timer.current);
    onEnd?.(status, setValue);
    onComplete();
  }, [status, onComplete, onEnd]);

  return value;
}

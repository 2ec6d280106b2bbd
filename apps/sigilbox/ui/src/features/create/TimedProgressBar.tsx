import { Progress } from '@base-ui/react/progress';
import { useStore } from '@nanostores/react';
import { useEffect, useRef, useState } from 'react';
import { creationStatusStore } from '../../lib/certificateStore';
import { CreationStatus } from '../../lib/types';
import { nextProgress, PROGRESS_TICK_MS } from './waiting';

/**
 * Grows by a small step every 16 ms up to 100 and waits there. It ends when the
 * creation ends: filled on success, left where it is on failure.
 */
export function TimedProgressBar({ onComplete }: { onComplete: () => void }) {
  const status = useStore(creationStatusStore);
  const [value, setValue] = useState(0);
  const ended = useRef(false);
  const timer = useRef<ReturnType<typeof setInterval> | undefined>(undefined);

  useEffect(() => {
    timer.current = setInterval(() => {
      setValue((v) => {
        const next = nextProgress(v);
        if (next === 100) clearInterval(timer.current);
        return next;
      });
    }, PROGRESS_TICK_MS);
    return () => clearInterval(timer.current);
  }, []);

  useEffect(() => {
    if (ended.current || (status !== CreationStatus.Success && status !== CreationStatus.Failed)) return;
    ended.current = true;
    clearInterval(timer.current);
    if (status === CreationStatus.Success) setValue(100);
    onComplete();
  }, [status, onComplete]);

  return (
    <Progress.Root value={value} aria-label="Creation progress" className="w-[276px]">
      <Progress.Track className="h-[5px] overflow-hidden rounded-full bg-[#FFFFFF1A]">
        <Progress.Indicator className="h-full rounded-full bg-[#3B63FF]" />
      </Progress.Track>
    </Progress.Root>
  );
}

import { useStore } from '@nanostores/react';
import { useEffect, useRef, useState } from 'react';
import { creationStatusStore } from '../../lib/certificateStore';
import { CreationStatus } from '../../lib/types';
import { COUNTDOWN_START_SECONDS, COUNTDOWN_TICK_MS, formatCountdown, nextCountdown } from './waiting';

/** Counts down from 05:00 and holds at 00:00; ends when the creation ends. */
export function BrevaneCountdownView({ onComplete }: { onComplete: () => void }) {
  const status = useStore(creationStatusStore);
  const [seconds, setSeconds] = useState(COUNTDOWN_START_SECONDS);
  const timer = useRef<ReturnType<typeof setInterval> | undefined>(undefined);
  const ended = useRef(false);

  useEffect(() => {
    timer.current = setInterval(() => {
      setSeconds((s) => {
        const next = nextCountdown(s);
        if (next === 0) clearInterval(timer.current);
        return next;
      });
    }, COUNTDOWN_TICK_MS);
    return () => clearInterval(timer.current);
  }, []);

  useEffect(() => {
    if (ended.current || (status !== CreationStatus.Success && status !== CreationStatus.Failed)) return;
    ended.current = true;
    clearInterval(timer.current);
    onComplete();
  }, [status, onComplete]);

  return (
    <div className="flex flex-col gap-3">
      <span className="text-[12px] text-[#989AA0]">Opening external browser...</span>
      <div className="flex flex-col items-center rounded-[4px] bg-[#393E44] p-3">
        <span className="text-[12px] text-[#DFE1E5]">Time remaining</span>
        <span data-testid="countdown" className="text-[28px] font-semibold text-white">
          {formatCountdown(seconds)}
        </span>
      </div>
    </div>
  );
}

import { Progress } from '@base-ui/react/progress';
import { CreationStatus } from '../../lib/types';
import { useCreationClock } from './useCreationClock';
import { nextProgress, PROGRESS_TICK_MS } from './waiting';

// Filled on success; a failure leaves the bar where it is.
const fillOnSuccess = (status: CreationStatus, set: (value: number) => void) => {
  if (status === CreationStatus.Success) set(100);
};

/** Grows by a small step every 16 ms up to 100 and waits there until the creation ends. */
export function TimedProgressBar({ onComplete }: { onComplete: () => void }) {
  const value = useCreationClock(0, 100, PROGRESS_TICK_MS, nextProgress, onComplete, fillOnSuccess);
  return (
    <Progress.Root value={value} aria-label="Creation progress" className="w-[276px]">
      <Progress.Track className="h-[5px] overflow-hidden rounded-full bg-[#FFFFFF1A]">
        <Progress.Indicator className="h-full rounded-full bg-[#3B63FF]" />
      </Progress.Track>
    </Progress.Root>
  );
}

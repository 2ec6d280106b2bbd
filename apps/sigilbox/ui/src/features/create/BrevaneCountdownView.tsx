import { useCreationClock } from './useCreationClock';
import { COUNTDOWN_START_SECONDS, COUNTDOWN_TICK_MS, formatCountdown, nextCountdown } from './waiting';

/** Counts down from 05:00 and holds at 00:00; ends when the creation ends. */
export function BrevaneCountdownView({ onComplete }: { onComplete: () => void }) {
  const seconds = useCreationClock(COUNTDOWN_START_SECONDS, 0, COUNTDOWN_TICK_MS, nextCountdown, onComplete);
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

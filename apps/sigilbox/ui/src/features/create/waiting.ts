// The clocks of the creation dialog's waiting views.

export const PROGRESS_TICK_MS = 16;
export const PROGRESS_STEP = 0.16;
export const COUNTDOWN_TICK_MS = 1000;
export const COUNTDOWN_START_SECONDS = 300;

/** The bar's next value; it stops at 100. */
export function nextProgress(value: number): number {
  const next = value + PROGRESS_STEP;
  return next >= 100 ? 100 : next;
}

export function nextCountdown(seconds: number): number {
  return seconds > 0 ? seconds - 1 : 0;
}

/** Two-digit minutes, a colon and two-digit seconds. */
export function formatCountdown(seconds: number): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(Math.floor(seconds / 60))}:${two(seconds % 60)}`;
}

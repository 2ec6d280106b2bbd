// Where the repository window opens: 500 x 351 logical pixels, centred on the main window.

export const REPOSITORY_WINDOW_WIDTH = 500;
export const REPOSITORY_WINDOW_HEIGHT = 351;

// Rounds to the nearest integer, halves towards positive infinity.
const round = (v: number) => Math.floor(v + 0.5);

/** The logical position of the repository window from the main window's physical position, size and scale. */
export function repositoryWindowPosition(
  position: { x: number; y: number },
  size: { width: number; height: number },
  scale: number,
): { x: number; y: number } {
  return {
    x: round(position.x / scale + (size.width / scale - REPOSITORY_WINDOW_WIDTH) / 2),
    y: round(position.y / scale + (size.height / scale - REPOSITORY_WINDOW_HEIGHT) / 2),
  };
}

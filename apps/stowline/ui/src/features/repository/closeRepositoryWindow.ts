import { currentWindow } from '../../lib/host';

// Closes the repository window through the host. Only when the host cannot close
// it does the page close its own window object instead: a second close of the
// window while the host's is on its way would race it.
export function closeRepositoryWindow(): Promise<void> {
  return currentWindow()
    .close()
    .catch((error: unknown) => {
      console.error('Failed to close window:', error);
      window.close();
    });
}

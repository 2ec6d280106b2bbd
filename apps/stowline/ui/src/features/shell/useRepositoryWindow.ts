// Window "repository", opened from the header over the centre of window "main".
// `isOpen` is true from the click until the window is gone; a second click
// while it opens or is open does nothing. The window has no parent, so a window
// manager may raise main over it: `raise` brings it to the front again.
import { useCallback, useRef, useState } from 'react';
import { currentWindow, HostEvent, logFailedSubscription, WebviewWindow } from '../../lib/host';
import { REPOSITORY_WINDOW_HEIGHT, REPOSITORY_WINDOW_WIDTH, repositoryWindowPosition } from './placement';

const REPOSITORY_LABEL = 'repository';

export function useRepositoryWindow() {
  const [isOpen, setIsOpen] = useState(false);
  // Set at the click, before the window exists.
  const state = useRef<'closed' | 'opening' | 'open'>('closed');

  const open = useCallback(async () => {
    if (state.current !== 'closed') return;
    state.current = 'opening';
    setIsOpen(true);
    const closed = () => {
      state.current = 'closed';
      setIsOpen(false);
    };
    try {
      const main = currentWindow();
      const [position, size, scale] = await Promise.all([main.outerPosition(), main.outerSize(), main.scaleFactor()]);
      const { x, y } = repositoryWindowPosition(position, size, scale);
      const repo = new WebviewWindow(REPOSITORY_LABEL, {
        url: '/repository',
        title: 'Repository',
        width: REPOSITORY_WINDOW_WIDTH,
        height: REPOSITORY_WINDOW_HEIGHT,
        x,
        y,
        closable: true,
        focus: true,
        resizable: false,
        decorations: false,
        transparent: true,
      });
      const of = (name: string) => `"${name}" of window "repository"`;
      void logFailedSubscription(
        repo.once(HostEvent.WEBVIEW_CREATED, () => {
          if (state.current === 'opening') state.current = 'open';
        }),
        of(HostEvent.WEBVIEW_CREATED),
      );
      void logFailedSubscription(
        repo.once(HostEvent.WINDOW_DESTROYED, () => {
          closed();
          main.setFocus().catch(() => {});
        }),
        of(HostEvent.WINDOW_DESTROYED),
      );
      void logFailedSubscription(
        repo.once<string>(HostEvent.WEBVIEW_ERROR, (e) => {
          console.error('Repo test window error:', e.payload);
          closed();
        }),
        of(HostEvent.WEBVIEW_ERROR),
      );
    } catch (error) {
      console.error('Failed to create repo test window:', error);
      closed();
    }
  }, []);

  const raise = useCallback(() => {
    if (state.current !== 'open') return;
    WebviewWindow.getByLabel(REPOSITORY_LABEL)
      .setFocus()
      .catch((error) => console.error('Failed to bring the repository window to the front:', error));
  }, []);

  return { isOpen, open, raise };
}

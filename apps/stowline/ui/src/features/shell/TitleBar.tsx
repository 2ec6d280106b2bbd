// The window's own title bar: icon, title, minimise, maximise/restore, close.
// The bar, its left group, the icon box and the title are drag regions of the
// host, which starts a drag on a press there and toggles maximise on the second
// press of a double press; the bar's own handlers cover only what the host does
// not see (presses on the icon image), so one double-click is one toggle.
import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { currentWindow, dragRegion } from '../../lib/host';

const isDragRegion = (target: EventTarget) =>
  target instanceof Element && Object.keys(dragRegion).some((a) => target.hasAttribute(a));

export default function TitleBar({ title }: { title: string }) {
  const [isMaximized, setIsMaximized] = useState(false);
  const maximized = useRef(false);
  const remember = (value: boolean) => {
    maximized.current = value;
    setIsMaximized(value);
  };

  useEffect(() => {
    const win = currentWindow();
    win.isMaximized().then(remember, (error) => console.error('Failed to check window state:', error));
    let unlisten: (() => void) | undefined;
    let removed = false;
    win
      .onResized(() => {
        win.isMaximized().then(remember, (error) => console.error('Failed to get window size:', error));
      })
      .then(
        (fn) => (removed ? fn() : (unlisten = fn)),
        (error) => console.error('Failed to setup window listeners:', error),
      );
    return () => {
      removed = true;
      unlisten?.();
    };
  }, []);

  const toggleMaximize = async () => {
    const win = currentWindow();
    try {
      if (maximized.current) {
        await win.unmaximize();
        remember(false);
      } else {
        await win.maximize();
        remember(true);
      }
    } catch (error) {
      console.error('Failed to maximize/unmaximize window:', error);
    }
  };

  const onMouseDown = (e: MouseEvent) => {
    if (e.button !== 0 || isDragRegion(e.target) || e.detail > 1) return;
    currentWindow()
      .startDragging()
      .catch((error) => console.error('Failed to start dragging window:', error));
  };

  const onDoubleClick = (e: MouseEvent) => {
    if (isDragRegion(e.target) || (e.target as Element).closest?.('.title-bar-controls')) return;
    void toggleMaximize();
  };

  const minimize = () =>
    currentWindow()
      .minimize()
      .catch((error) => console.error('Failed to minimize window:', error));
  const close = () =>
    currentWindow()
      .close()
      .catch((error) => console.error('Failed to close window:', error));

  const maxLabel = isMaximized ? 'Restore' : 'Maximize';
  return (
    <div className="title-bar" {...dragRegion} onDoubleClick={onDoubleClick}>
      <div className="title-bar-left" {...dragRegion} onMouseDown={onMouseDown}>
        <div className="title-bar-icon" {...dragRegion}>
          <img src="/Box.svg" alt="Stowline Icon" width={24} height={24} draggable={false} />
        </div>
        <span className="title-bar-text" {...dragRegion}>
          {title}
        </span>
      </div>
      <div className="title-bar-controls">
        <button type="button" className="title-bar-button minimize" aria-label="Minimize" onClick={minimize}>
          <img src="/Minimize.svg" alt="" width={12} height={12} draggable={false} />
        </button>
        <button type="button" className="title-bar-button maximize" aria-label={maxLabel} onClick={toggleMaximize}>
          <img src="/Scale up.svg" alt={maxLabel} width={12} height={12} draggable={false} />
        </button>
        <button type="button" className="title-bar-button close" aria-label="Close" onClick={close}>
          <img src="/Close.svg" alt="" width={12} height={12} draggable={false} />
        </button>
      </div>
    </div>
  );
}

import { useLayoutEffect, useRef, useState, type ReactNode, type RefObject } from 'react';
import { Modal } from './Modal';
import './popup.css';

export interface PopupProps {
  isOpen: boolean;
  title: string;
  children?: ReactNode;
  width?: number;
  height?: number;
  showProgressBar?: boolean;
  progressBarValue?: number;
  onOk?: () => void;
  customClass?: string;
  hideFooter?: boolean;
}

/** Whether the element's content is taller than its box, followed as either changes size. */
function useOverflows(ref: RefObject<HTMLElement | null>): boolean {
  const [overflows, setOverflows] = useState(false);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const measure = () => setOverflows(el.scrollHeight > el.clientHeight);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    for (const child of el.children) observer.observe(child);
    return () => observer.disconnect();
  });
  return overflows;
}

// The modal message box: an overlay that takes every click, a box with a title,
// a body and an optional "OK" button. It holds the keyboard while it is open;
// no key closes it. OK takes the focus when the box opens; a body whose text
// scrolls takes it too, in the box's Tab order, so the keys scroll it.
export function Popup({
  isOpen,
  title,
  children,
  width = 400,
  height = 300,
  showProgressBar = false,
  progressBarValue = 0,
  onOk,
  customClass = '',
  hideFooter = false,
}: PopupProps) {
  const body = useRef<HTMLDivElement>(null);
  const scrolls = useOverflows(body);
  if (!isOpen) return null;
  return (
    <Modal
      overlayClassName="popup-overlay"
      className={customClass ? `popup-container ${customClass}` : 'popup-container'}
      label={title}
      style={{ width: `${width}px`, height: `${height}px` }}
    >
      <div className="popup-header">
        <span className="popup-header-text">{title}</span>
      </div>
      <div ref={body} className="popup-body" tabIndex={scrolls ? 0 : undefined}>
        <div className="popup-body-content">{children}</div>
        {showProgressBar && (
          <div className="popup-progress-bar">
            <div className="popup-progress-bar-fill" style={{ width: `${progressBarValue}%` }} />
          </div>
        )}
      </div>
      {!hideFooter && (
        <div className="popup-footer">
          {onOk && (
            <button type="button" className="popup-button ok" onClick={onOk} data-autofocus>
              OK
            </button>
          )}
        </div>
      )}
    </Modal>
  );
}

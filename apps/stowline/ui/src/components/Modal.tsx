// A modal box over its window: an overlay that takes every click and a dialog
// that holds the keyboard while it is shown (modalLayer.ts). The popups, the
// licence dialog and the extension dialog are drawn in it.
import { useRef, type CSSProperties, type MouseEvent, type ReactNode } from 'react';
import { useModalLayer } from './modalLayer';

export interface ModalProps {
  overlayClassName: string;
  className: string;
  /** The dialog's accessible name. */
  label: string;
  style?: CSSProperties;
  /** Where the focus goes when the box closes and the control that had it before is gone. */
  returnFocus?: () => HTMLElement | null;
  children: ReactNode;
}

// A press on the backdrop leaves the focus where it is in the box: the engine
// would hand it to the page, since the backdrop takes none.
const keepFocus = (e: MouseEvent) => {
  if (e.target === e.currentTarget) e.preventDefault();
};

export function Modal({ overlayClassName, className, label, style, returnFocus, children }: ModalProps) {
  const overlay = useRef<HTMLDivElement>(null);
  const dialog = useRef<HTMLDivElement>(null);
  useModalLayer(overlay, true, dialog, returnFocus);
  return (
    <div ref={overlay} className={overlayClassName} role="presentation" onMouseDown={keepFocus}>
      <div ref={dialog} className={className} role="dialog" aria-modal="true" aria-label={label} tabIndex={-1} style={style}>
        {children}
      </div>
    </div>
  );
}

// A modal box over its window: an overlay that takes every click and a dialog
// that holds the keyboard while it is shown (modalLayer.ts). The popups, the
// licence dialog and the extension dialog are drawn in it.
import { useRef, type CSSProperties, type ReactNode } from 'react';
import { useModalLayer } from './modalLayer';

export interface ModalProps {
  overlayClassName: string;
  className: string;
  /** The dialog's accessible name. */
  label: string;
  style?: CSSProperties;
  children: ReactNode;
}

export function Modal({ overlayClassName, className, label, style, children }: ModalProps) {
  const overlay = useRef<HTMLDivElement>(null);
  const dialog = useRef<HTMLDivElement>(null);
  useModalLayer(overlay, true, dialog);
  return (
    <div ref={overlay} className={overlayClassName} role="presentation">
      <div ref={dialog} className={className} role="dialog" aria-modal="true" aria-label={label} tabIndex={-1} style={style}>
        {children}
      </div>
    </div>
  );
}

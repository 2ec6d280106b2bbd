import type { ReactNode } from 'react';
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

// The modal message box: an overlay that takes every click, a box with a title,
// a body and an optional "OK" button. It holds the keyboard while it is open;
// no key closes it.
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
      <div className="popup-body">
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
            <button type="button" className="popup-button ok" onClick={onOk}>
              OK
            </button>
          )}
        </div>
      )}
    </Modal>
  );
}

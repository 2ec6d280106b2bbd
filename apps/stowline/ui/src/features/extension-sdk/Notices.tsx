import { noticeText } from './extensionTexts';
import type { Toast } from './useExtensionSdk';

export interface NoticesProps {
  toasts: readonly Toast[];
  onDismiss: (id: number) => void;
}

// The page's short-lived notices, in order of arrival. A long message shows its
// start and its end, the name it tells of shortened, within two lines; the whole
// text is its tooltip.
export function Notices({ toasts, onDismiss }: NoticesProps) {
  if (toasts.length === 0) return null;
  return (
    <div className="extension-sdk-toast-container">
      {toasts.map((t) => (
        <div key={t.id} className={`extension-sdk-toast ${t.type === 'success' ? 'alert-success' : 'alert-error'}`} role="status">
          <span className="extension-sdk-toast-icon">{t.type === 'success' ? '✓' : '⚠'}</span>
          <span className="extension-sdk-toast-message" title={t.message}>
            {noticeText(t.message, t.name)}
          </span>
          <button type="button" className="extension-sdk-toast-close" aria-label="Close" onClick={() => onDismiss(t.id)}>
            ×
          </button>
        </div>
      ))}
    </div>
  );
}

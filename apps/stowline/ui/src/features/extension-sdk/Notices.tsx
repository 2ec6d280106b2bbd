import { useLayoutEffect, useRef, useState } from 'react';
import { noticeText, type NoticeFits } from './extensionTexts';
import type { Toast } from './useExtensionSdk';

export interface NoticesProps {
  toasts: readonly Toast[];
  onDismiss: (id: number) => void;
}

/**
 * What `cut` makes of a text, told whether a text fits `message`'s two lines by
 * an unseen copy of it (its width, its font, no clamp), held against the height
 * the element shows at most.
 */
function withTwoLinesOf(message: HTMLElement, cut: (fits: NoticeFits) => string): string {
  const most = parseFloat(getComputedStyle(message).maxHeight);
  const copy = message.cloneNode(false) as HTMLElement;
  copy.removeAttribute('title');
  copy.setAttribute('aria-hidden', 'true');
  const unclamped = {
    position: 'absolute',
    visibility: 'hidden',
    display: 'block',
    width: `${message.getBoundingClientRect().width}px`,
    'max-height': 'none',
    '-webkit-line-clamp': 'none',
    'line-clamp': 'none',
  };
  for (const [property, value] of Object.entries(unclamped)) copy.style.setProperty(property, value);
  message.after(copy);
  try {
    return cut((text) => {
      copy.textContent = text;
      return copy.getBoundingClientRect().height <= most + 0.5;
    });
  } finally {
    copy.remove();
  }
}

/**
 * A notice's message: whole when it fits the notice's two lines, else cut to
 * what fits them (`noticeText`), measured again whenever the notice's width
 * changes or the page's fonts have come. The whole text is its tooltip.
 */
function NoticeMessage({ message, name }: Pick<Toast, 'message' | 'name'>) {
  const ref = useRef<HTMLSpanElement>(null);
  const [shown, setShown] = useState(message);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    let width = -1;
    const fit = (again = false) => {
      const now = el.getBoundingClientRect().width;
      if (now === width && !again) return;
      width = now;
      // Not laid out (a hidden page): whole, until it is.
      setShown(now > 0 ? withTwoLinesOf(el, (fits) => noticeText(message, name, fits)) : message);
    };
    fit();
    const observer = new ResizeObserver(() => fit());
    observer.observe(el);
    let live = true;
    void document.fonts?.ready.then(() => live && fit(true));
    return () => {
      live = false;
      observer.disconnect();
    };
  }, [message, name]);
  return (
    <span ref={ref} className="extension-sdk-toast-message" title={message}>
      {shown}
    </span>
  );
}

// The page's short-lived notices, in order of arrival. A long message shows its
// start and its end, the name it tells of shortened, within two lines.
export function Notices({ toasts, onDismiss }: NoticesProps) {
  if (toasts.length === 0) return null;
  return (
    <div className="extension-sdk-toast-container">
      {toasts.map((t) => (
        <div key={t.id} className={`extension-sdk-toast ${t.type === 'success' ? 'alert-success' : 'alert-error'}`} role="status">
          <span className="extension-sdk-toast-icon">{t.type === 'success' ? '✓' : '⚠'}</span>
          <NoticeMessage message={t.message} name={t.name} />
          <button type="button" className="extension-sdk-toast-close" aria-label="Close" onClick={() => onDismiss(t.id)}>
            ×
          </button>
        </div>
      ))}
    </div>
  );
}

import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { counterpart } from '../../components/focus';
import { WindowFrame } from '../../components/WindowFrame';
import { host } from '../../lib/host';
import { CertificateListView } from './CertificateListView';

/** The control that had the focus when the creation window opened, and the row it was in. */
interface HeldFocus {
  control: Element;
  row: Element | null;
}

/** Takes the focus from the page (it goes inert) and remembers where it was. */
function takeFocus(): HeldFocus | null {
  const control = document.activeElement;
  const page = document.getElementById('root');
  if (!(control instanceof HTMLElement) || !page?.contains(control)) return null;
  control.blur();
  return { control, row: control.closest('[role="row"]') };
}

/** Gives the focus back to that control, or to what stands where it stood if the list was drawn anew. */
function giveFocusBack(held: HeldFocus): void {
  const page = document.getElementById('root') ?? document.body;
  const target =
    counterpart(held.control, page) ??
    (held.row ? counterpart(held.row, page) : undefined) ??
    page.querySelector<HTMLElement>('[role="row"][data-highlighted="true"]');
  target?.focus({ preventScroll: true });
}

export function MainWindowPage() {
  const [dimmed, setDimmed] = useState(false);
  const held = useRef<HeldFocus | null>(null);

  // While the creation window is open the page takes no input: the cover takes
  // every press, and the page behind it is inert, so no key reaches it either.
  useEffect(() => {
    const subscriptions = [
      host().listenAny('cert-window-opened', () => {
        held.current ??= takeFocus();
        setDimmed(true);
      }),
      host().listenAny('cert-window-closed', () => setDimmed(false)),
    ];
    return () => {
      for (const s of subscriptions) s.then((unlisten) => unlisten(), () => {});
    };
  }, []);

  useLayoutEffect(() => {
    if (dimmed || !held.current) return;
    giveFocusBack(held.current);
    held.current = null;
  }, [dimmed]);

  return (
    <WindowFrame
      title="Sigilbox"
      inert={dimmed}
      cover={
        dimmed && (
          <div data-testid="dim-overlay" className="absolute inset-0 z-50">
            <div className="absolute inset-x-0 top-[42px] bottom-0 bg-black/40" />
          </div>
        )
      }
    >
      <CertificateListView />
    </WindowFrame>
  );
}

import { useEffect, useState } from 'react';
import { dragRegionAttribute, host, windowResizedEvent, type HostWindow } from '../lib/host';
import { TitleBarButton } from './TitleBarButton';

function Badge() {
  return (
    <svg width="24" height="24" viewBox="0 0 24 24" aria-hidden="true">
      <circle cx="12" cy="12" r="12" fill="#444444" />
      <path d="M9 14.5 7.5 20l2.7-1.2L12 21l.8-6.3M15 14.5l1.5 5.5-2.7-1.2L12 21" fill="#fff" />
      <circle cx="12" cy="10" r="5" fill="none" stroke="#fff" strokeWidth="0.9" />
      <circle cx="12" cy="10" r="2" fill="#fff" />
    </svg>
  );
}

const glyph = { width: 12, height: 12, viewBox: '0 0 12 12', fill: 'none', stroke: '#fff', strokeWidth: 1 } as const;
const MinimiseGlyph = () => (
  <svg {...glyph} aria-hidden="true">
    <path d="M1 6.5h10" />
  </svg>
);
const MaximiseGlyph = () => (
  <svg {...glyph} aria-hidden="true">
    <rect x="1.5" y="1.5" width="9" height="9" rx="1.5" />
  </svg>
);
const RestoreGlyph = () => (
  <svg {...glyph} aria-hidden="true">
    <rect x="1.5" y="3.5" width="7" height="7" rx="1.2" />
    <path d="M3.5 3.5V2.7c0-.7.5-1.2 1.2-1.2h4.6c.7 0 1.2.5 1.2 1.2v4.6c0 .7-.5 1.2-1.2 1.2h-.8" />
  </svg>
);
const CloseGlyph = () => (
  <svg {...glyph} aria-hidden="true">
    <path d="M1.5 1.5l9 9M10.5 1.5l-9 9" />
  </svg>
);

/** Asks the host whether `win` is maximised; a failed query changes nothing. */
function readMaximised(win: HostWindow, set: (maximised: boolean) => void): Promise<void> {
  return win.isMaximized().then(
    (m) => set(m === true),
    () => {},
  );
}

/** Marks the title bar's root, for a dialog that leaves it live above itself. */
export const TITLE_BAR_ATTRIBUTE = 'data-title-bar';

export function TitleBar({ title }: { title: string }) {
  const [maximised, setMaximised] = useState(false);
  const win = host().currentWindow();

  // The window's real state after every render: a change made elsewhere shows at the next one.
  useEffect(() => {
    let live = true;
    void readMaximised(win, (m) => live && setMaximised(m));
    return () => {
      live = false;
    };
  });

  // And whenever the window's size changes: the window manager maximises on its own
  // (a double click on the drag area), and a toggle may end after the query that
  // follows its click has been answered.
  useEffect(() => {
    let live = true;
    const unlisten = host().listenHere(windowResizedEvent, () =>
      readMaximised(host().currentWindow(), (m) => live && setMaximised(m)),
    );
    return () => {
      live = false;
      void unlisten.then((stop) => stop());
    };
  }, []);

  return (
    <div
      {...{ [dragRegionAttribute]: 'true', [TITLE_BAR_ATTRIBUTE]: '' }}
      className="flex h-[42px] w-full shrink-0 items-center justify-between rounded-t-[8px] bg-[#3C3F41] pl-4 select-none"
    >
      <div className="flex items-center gap-1">
        <Badge />
        <span className="text-[13px] font-normal text-white">{title}</span>
      </div>
      <div className="flex">
        <TitleBarButton icon={<MinimiseGlyph />} label="Minimise" onClick={() => void win.minimize().catch(() => {})} />
        <TitleBarButton
          icon={maximised ? <RestoreGlyph /> : <MaximiseGlyph />}
          label={maximised ? 'Restore' : 'Maximise'}
          onClick={() => {
            void win.toggleMaximize().catch(() => {});
            setMaximised((m) => !m);
          }}
        />
        <TitleBarButton icon={<CloseGlyph />} label="Close" isCloseBtn onClick={() => void win.close().catch(() => {})} />
      </div>
    </div>
  );
}

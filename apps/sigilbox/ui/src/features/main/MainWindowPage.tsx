import { useEffect, useState } from 'react';
import { WindowFrame } from '../../components/WindowFrame';
import { host } from '../../lib/host';
import { CertificateListView } from './CertificateListView';

export function MainWindowPage() {
  const [dimmed, setDimmed] = useState(false);

  useEffect(() => {
    const subscriptions = [
      host().listenAny('cert-window-opened', () => setDimmed(true)),
      host().listenAny('cert-window-closed', () => setDimmed(false)),
    ];
    return () => {
      for (const s of subscriptions) s.then((unlisten) => unlisten(), () => {});
    };
  }, []);

  return (
    <WindowFrame title="Sigilbox">
      <CertificateListView />
      {dimmed && (
        <div data-testid="dim-overlay" className="absolute inset-0 z-50">
          <div className="absolute inset-x-0 top-[42px] bottom-0 bg-black/40" />
        </div>
      )}
    </WindowFrame>
  );
}

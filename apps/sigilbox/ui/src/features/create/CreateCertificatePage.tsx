import { WindowFrame } from '../../components/WindowFrame';
import { host } from '../../lib/host';
import { CreateCertificateWizard } from './CreateCertificateWizard';

export function CreateCertificatePage() {
  return (
    <WindowFrame title="Create a new Certificate">
      <CreateCertificateWizard onCompleted={() => void host().currentWindow().close().catch(() => {})} />
    </WindowFrame>
  );
}

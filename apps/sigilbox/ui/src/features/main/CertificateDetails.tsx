import { useStore } from '@nanostores/react';
import { LoaderCircle } from 'lucide-react';
import { ScrollBox } from '../../components/ScrollBox';
import { isDetailsLoadingStore, profileListStore } from '../../lib/certificateStore';
import { KeyFilePanel } from './KeyFilePanel';

export function CertificateDetails({ selectedCertificateId }: { selectedCertificateId: string }) {
  const profiles = useStore(profileListStore);
  const loading = useStore(isDetailsLoadingStore);
  const profile = profiles.find((p) => p.id === selectedCertificateId);
  const two = profile?.distributorKey2 !== undefined;
  // Below the table, which keeps its least height: tall key cards (a long key file location) scroll.
  return (
    <ScrollBox label="Key files">
      <div className="relative grid grid-cols-3 gap-4 px-4 py-5">
        <KeyFilePanel title="Author Certificate" keyFileInfo={profile?.authorKey} showMoreBtn={false} profileName={profile?.name} profileId={profile?.id} />
        <KeyFilePanel
          title="Distribution Key file1"
          keyFileInfo={profile?.distributorKey}
          showMoreBtn={two}
          profileName={profile?.name}
          profileId={profile?.id}
          keyType="key1"
        />
        <KeyFilePanel
          title="Distribution Key file2"
          keyFileInfo={profile?.distributorKey2}
          showMoreBtn={two}
          profileName={profile?.name}
          profileId={profile?.id}
          keyType="key2"
        />
        {loading && (
          <div className="absolute inset-0 flex items-center justify-center rounded-[4px] bg-black/30" data-testid="details-veil">
            <LoaderCircle size={32} color="#6C9DFF" className="animate-spin" />
          </div>
        )}
      </div>
    </ScrollBox>
  );
}

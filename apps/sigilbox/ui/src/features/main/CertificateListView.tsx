import { useStore } from '@nanostores/react';
import { useState } from 'react';
import {
  errorMessageStore,
  isLoadingStore,
  loadProfileDetails,
  markProfileActive,
  profileListStore,
  retryServerConnection,
  selectedProfileIdStore,
} from '../../lib/certificateStore';
import { AppHeader } from './AppHeader';
import { CertificateDetails } from './CertificateDetails';
import { ProfileTable } from './ProfileTable';

const statusLine = 'text-[13px] text-[#989AA0]';

export function CertificateListView() {
  const profiles = useStore(profileListStore);
  const isLoading = useStore(isLoadingStore);
  const errorMessage = useStore(errorMessageStore);
  const [selectedId, setSelectedId] = useState<string | undefined>(() => selectedProfileIdStore.get());

  if (isLoading) {
    return (
      <div className="flex flex-1 items-center justify-center">
        <span className={statusLine}>Loading certificates...</span>
      </div>
    );
  }
  if (errorMessage) {
    return (
      <div className="flex flex-1 flex-col items-center justify-center gap-4">
        <span className={statusLine}>{`Error loading certificates: ${errorMessage}`}</span>
        <button
          type="button"
          className="border-0 bg-transparent text-[13px] text-[#6C9DFF] hover:underline"
          onClick={() => void retryServerConnection()}
        >
          Retry
        </button>
      </div>
    );
  }

  const onRowSelect = (id: string | undefined) => {
    loadProfileDetails(id).catch(() => {});
    setSelectedId(id);
  };
  const onMarkToggle = (id: string | undefined) => {
    markProfileActive(id).catch(() => {});
    setSelectedId(id);
  };

  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <AppHeader />
      <div className="flex min-h-0 flex-1 flex-col gap-2.5 overflow-y-hidden">
        {profiles.length > 0 ? (
          <>
            <ProfileTable onRowSelect={onRowSelect} onMarkToggle={onMarkToggle} />
            {selectedId !== undefined && (
              <>
                <div className="mx-4 h-px shrink-0 bg-[#DFE1E5]/15" />
                <CertificateDetails selectedCertificateId={selectedId} />
              </>
            )}
          </>
        ) : (
          <div className="flex flex-1 items-center justify-center">
            <span className={statusLine}>No data available</span>
          </div>
        )}
      </div>
    </div>
  );
}

import type { KeyDetails } from '../../lib/types';
import { AddDistributionKeyButton } from './AddDistributionKeyButton';
import { KeyFileMenu } from './KeyFileMenu';
import { KeyInfoCard } from './KeyInfoCard';

export function KeyFilePanel({
  title,
  keyFileInfo,
  showMoreBtn,
  profileName,
  profileId,
  keyType,
}: {
  title: string;
  keyFileInfo: KeyDetails | undefined;
  showMoreBtn: boolean;
  profileName: string | undefined;
  profileId: string | undefined;
  keyType?: 'key1' | 'key2';
}) {
  return (
    <div className="flex min-w-0 flex-col gap-3" data-testid={`panel-${title}`}>
      <div className="flex items-center justify-between">
        <span className="text-[13px] font-bold text-[#DFE1E5]">{title}</span>
        {showMoreBtn && profileName && profileId && (
          <KeyFileMenu profileName={profileName} profileId={profileId} keyType={keyType} />
        )}
      </div>
      {keyFileInfo ? <KeyInfoCard keyFileInfo={keyFileInfo} /> : <AddDistributionKeyButton profileId={profileId} />}
    </div>
  );
}

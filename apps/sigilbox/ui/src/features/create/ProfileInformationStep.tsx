import { useStore } from '@nanostores/react';
import brevaneLogo from '../../assets/BrevaneLogo.svg';
import korvoLogo from '../../assets/KorvoLogo.svg';
import { CertificateKind } from '../../lib/types';
import {
  certificateKindStore,
  profileNameErrorStore,
  profileNameInputStore,
  setProfileNameInput,
} from './createCertificateStore';
import { errorText } from './validators';

function KorvoText() {
  return (
    <svg width="53" height="18" viewBox="0 0 53 18" role="img" aria-label="Korvo Text">
      <text x="0" y="14" fill="#fff" fontFamily="sans-serif" fontSize="15" fontWeight="700">
        Korvo
      </text>
    </svg>
  );
}

export function ProfileInformationStep() {
  const typed = useStore(profileNameInputStore);
  const error = useStore(profileNameErrorStore);
  const kind = useStore(certificateKindStore);
  const line = errorText('profileName', error);

  const tile = (k: CertificateKind, content: React.ReactNode, label: string) => (
    <button
      type="button"
      aria-label={label}
      aria-pressed={kind === k}
      onClick={() => certificateKindStore.set(k)}
      className={`flex h-[62px] flex-1 items-center justify-center gap-2 rounded-[4px] border bg-transparent ${
        kind === k ? 'border-[#6C9DFF]' : 'border-[#4C4E52]'
      }`}
    >
      <span className={`flex items-center gap-2 ${kind === k ? '' : 'opacity-50'}`}>{content}</span>
    </button>
  );

  return (
    <div className="flex flex-col gap-5 overflow-y-auto px-4 py-5">
      <div className="flex flex-col gap-2">
        <label htmlFor="pname" className="text-[13px] font-bold text-[#DFE1E5]">
          Profile name
        </label>
        <input
          id="pname"
          name="profile_name"
          type="text"
          placeholder="Enter certificate profile name"
          value={typed ?? ''}
          onChange={(e) => setProfileNameInput(e.target.value)}
          className={`h-8 rounded-[4px] border bg-[#393E44] px-2 text-[12px] text-[#DFE1E5] ${
            line ? 'border-[#F65357]' : 'border-[#505863]'
          }`}
        />
        {line && <span className="text-[10px] text-[#F65357]">{line}</span>}
      </div>
      <div className="h-px bg-[#DFE1E5]/15" />
      <div className="flex flex-col gap-2">
        <span className="text-[13px] font-bold text-[#DFE1E5]">Profile type</span>
        <div className="flex gap-3">
          {tile(
            CertificateKind.Korvo,
            <>
              <img src={korvoLogo} alt="Korvo Logo" width={32} height={32} />
              <KorvoText />
            </>,
            'Korvo',
          )}
          {tile(CertificateKind.Brevane, <img src={brevaneLogo} alt="Brevane Logo" width={110} height={30} />, 'Brevane')}
        </div>
      </div>
    </div>
  );
}

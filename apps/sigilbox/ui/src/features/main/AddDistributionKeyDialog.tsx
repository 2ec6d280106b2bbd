import { useState } from 'react';
import { DialogFrame, PrimaryButton, SecondaryButton } from '../../components/DialogFrame';
import { certificateFilter, selectFile } from '../../components/selectFile';
import { addDistributionKeyToProfile } from '../../lib/certificateStore';
import { keyFileFailure, WRONG_PASSWORD_TEXT, type KeyFileFailure } from '../../lib/passwordErrors';

// Without a height: 32 px, or 28 px while the password is marked wrong.
const field = 'rounded-[4px] border px-2 py-1.5 text-[12px]';

export function AddDistributionKeyDialog({
  title,
  isOpen,
  selectedProfileId,
  onChangeOpenState,
}: {
  title: string;
  isOpen: boolean;
  selectedProfileId: string | undefined;
  onChangeOpenState: (open: boolean) => void;
}) {
  const [fileLocation, setFileLocation] = useState<string | null>(null);
  const [password, setPassword] = useState('');
  const [failure, setFailure] = useState<KeyFileFailure | null>(null);
  const [isAdding, setIsAdding] = useState(false);
  const readyToAdd = fileLocation !== null && fileLocation !== '' && password !== '';
  // False while the password field shows the wrong-password line.
  const isPasswordCorrectOrEmpty = failure?.kind !== 'password';

  const browse = async () => {
    try {
      setFileLocation(await selectFile([certificateFilter]));
    } catch (error) {
      console.error(error);
    }
  };

  const add = async () => {
    if (!selectedProfileId) return console.log('No profile selected');
    if (!fileLocation) return console.log('No file selected');
    if (password === '') return setFailure({ kind: 'password' });
    setIsAdding(true);
    try {
      await addDistributionKeyToProfile(selectedProfileId, fileLocation, password);
      setFailure(null);
      onChangeOpenState(false);
    } catch (error) {
      console.log('Error adding distribution key file', error);
      setFailure(keyFileFailure(error));
    } finally {
      setIsAdding(false);
    }
  };

  return (
    <DialogFrame
      open={isOpen}
      onOpenChange={onChangeOpenState}
      width={400}
      title={title}
      footer={
        <>
          <PrimaryButton disabled={!readyToAdd || isAdding} onClick={() => void add()}>
            Add
          </PrimaryButton>
          <SecondaryButton onClick={() => onChangeOpenState(false)}>Cancel</SecondaryButton>
        </>
      }
    >
      <div className="flex flex-col gap-2 px-3">
        <label className="text-[12px] text-[#DFE1E5]">File Location</label>
        <div className="flex gap-2.5">
          <input
            readOnly
            aria-label="File Location"
            value={fileLocation ?? ''}
            placeholder="Select distribution key file (.p12,.pfx)"
            // Filled, it is dimmed by halving each colour's alpha (not by opacity, which would dim its focus ring).
            className={`${field} h-8 min-w-0 flex-1 ${
              fileLocation
                ? 'border-[#50586380] bg-[#393E4440] text-[#989AA080]'
                : 'border-[#505863] bg-[#393E44] text-[#DFE1E5]'
            }`}
          />
          <button
            type="button"
            onClick={() => void browse()}
            className="h-8 rounded-[4px] border-0 bg-[#3B63FF] px-2 py-1.5 text-[12px] text-white"
          >
            Browse
          </button>
        </div>
        <label className="text-[12px] text-[#DFE1E5]">Password</label>
        <div className="flex flex-col">
          <input
            type="password"
            aria-label="Password"
            value={password}
            placeholder="Enter password"
            onChange={(e) => {
              setPassword(e.target.value);
              if (failure) setFailure(null);
            }}
            className={
              !isPasswordCorrectOrEmpty
                ? `${field} h-7 border-[#F65357] bg-transparent text-[#DFE1E5]`
                : `${field} h-8 border-[#505863] bg-[#393E44] text-[#DFE1E5]`
            }
          />
          {!isPasswordCorrectOrEmpty && <span className="mt-0.5 text-[10px] text-[#F65357]">{WRONG_PASSWORD_TEXT}</span>}
          {failure?.kind === 'other' && <span className="mt-0.5 text-[10px] text-[#F65357]">{failure.message}</span>}
        </div>
      </div>
    </DialogFrame>
  );
}

import { Plus } from 'lucide-react';
import { useState } from 'react';
import { AddDistributionKeyDialog } from './AddDistributionKeyDialog';

export function AddDistributionKeyButton({ profileId }: { profileId: string | undefined }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button
        type="button"
        onClick={() => setOpen(true)}
        className="flex h-10 items-center gap-1.5 rounded-[4px] border border-white/30 bg-transparent px-3 py-2"
      >
        <Plus size={12} color="#6C9DFF" />
        <span className="text-[12px] text-[#DFE1E5]">Add a distribution Key file</span>
      </button>
      <AddDistributionKeyDialog
        title="Distribution Key file2"
        isOpen={open}
        selectedProfileId={profileId}
        onChangeOpenState={setOpen}
      />
    </>
  );
}

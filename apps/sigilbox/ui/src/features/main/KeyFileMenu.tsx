import { Menu } from '@base-ui/react/menu';
import { EllipsisVertical, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { deleteDistributionKey } from '../../lib/certificateStore';
import { ConfirmDeleteDialog } from './ConfirmDeleteDialog';

export function KeyFileMenu({
  profileName,
  keyType,
  profileId,
}: {
  profileName: string;
  keyType?: 'key1' | 'key2';
  profileId: string;
}) {
  const [dialogOpen, setDialogOpen] = useState(false);
  const which = keyType ?? 'key1';
  return (
    <>
      <Menu.Root>
        <Menu.Trigger aria-label={`More actions for the distribution ${which}`} className="border-0 bg-transparent p-1">
          <EllipsisVertical size={12} />
        </Menu.Trigger>
        <Menu.Portal>
          <Menu.Positioner side="bottom" align="end">
            <Menu.Popup className="rounded-[4px] border border-[#4C4E52] bg-[#2B2D30] p-1 shadow-[0_0_12px_#00000026]">
              <Menu.Item
                className="focus-ring-inset flex cursor-pointer items-center gap-1.5 px-2 py-1 text-[12px] text-[#DFE1E5]"
                onClick={() => setDialogOpen(true)}
              >
                <Trash2 size={12} />
                Delete
              </Menu.Item>
            </Menu.Popup>
          </Menu.Positioner>
        </Menu.Portal>
      </Menu.Root>
      <ConfirmDeleteDialog
        title="Delete Key file"
        description={`Are you sure you want to delete the distribution ${which} for profile "${profileName}"?`}
        isOpen={dialogOpen}
        profileId={profileId}
        onChangeOpenState={setDialogOpen}
        onDelete={(id) => {
          deleteDistributionKey(id, which).catch((error) => console.error('Failed to delete distribution key:', error));
        }}
      />
    </>
  );
}

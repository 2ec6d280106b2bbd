import { MessageSquareWarning, Plus } from 'lucide-react';
import { host } from '../../lib/host';
import { ISSUE_REPORT_URL } from '../../lib/links';
import { HeaderButton } from './HeaderButton';

async function openCreationWindow(): Promise<void> {
  try {
    await host().invoke('create_certificate_window');
  } catch (error) {
    console.error('Failed to create certificate window:', error);
  }
}

export function AppHeader() {
  return (
    <div className="flex shrink-0 items-center justify-between gap-10 bg-linear-to-r from-[#355EF9] to-[#611CAF] px-4 py-2">
      <span className="min-w-[120px] truncate text-sm font-bold">Korvo Sigilbox</span>
      <div className="flex min-w-0 gap-2">
        <HeaderButton title="Create a new Certificate" icon={<Plus size={16} />} onClick={() => void openCreationWindow()} />
        <HeaderButton
          title="Issue Report"
          icon={<MessageSquareWarning size={16} />}
          onClick={() => void host().openUrl(ISSUE_REPORT_URL).catch(() => {})}
        />
      </div>
    </div>
  );
}

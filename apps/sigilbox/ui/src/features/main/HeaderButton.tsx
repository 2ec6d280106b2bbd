import type { ReactNode } from 'react';

export function HeaderButton({ title, icon, onClick }: { title: string; icon: ReactNode; onClick: () => void }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="flex min-w-[100px] items-center gap-1.5 rounded-[4px] border border-white/30 bg-transparent p-2"
    >
      <span className="shrink-0">{icon}</span>
      <span className="truncate text-[13px] font-normal">{title}</span>
    </button>
  );
}

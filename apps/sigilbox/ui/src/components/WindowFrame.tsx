import type { ReactNode } from 'react';
import { useFocusKeeper } from './focusKeeper';
import { TitleBar } from './TitleBar';

/** The drawn frame of a window, its title bar first. A control in it that is disabled while it has the focus keeps the focus nearby. */
export function WindowFrame({ title, children }: { title: string; children: ReactNode }) {
  useFocusKeeper();
  return (
    <div className="relative flex h-full w-full flex-col overflow-hidden rounded-[8px] border border-[#545454] bg-[#2B2D30]">
      <TitleBar title={title} />
      {children}
    </div>
  );
}

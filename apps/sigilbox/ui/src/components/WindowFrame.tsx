import type { ReactNode } from 'react';
import { TitleBar } from './TitleBar';

/** The drawn frame of a window, its title bar first. */
export function WindowFrame({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div className="relative flex h-full w-full flex-col overflow-hidden rounded-[8px] border border-[#545454] bg-[#2B2D30]">
      <TitleBar title={title} />
      {children}
    </div>
  );
}

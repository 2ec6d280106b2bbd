import type { ReactNode } from 'react';
import { useFocusKeeper } from './focusKeeper';
import { TitleBar } from './TitleBar';

/**
 * The drawn frame of a window, its title bar first. A control in it that is
 * disabled while it has the focus keeps the focus nearby. While `inert`, the
 * title bar and the content take no input at all; `cover` is drawn over them
 * and stays live.
 */
export function WindowFrame({
  title,
  inert = false,
  cover,
  children,
}: {
  title: string;
  inert?: boolean;
  cover?: ReactNode;
  children: ReactNode;
}) {
  useFocusKeeper();
  return (
    <div className="relative flex h-full w-full flex-col overflow-hidden rounded-[8px] border border-[#545454] bg-[#2B2D30]">
      <div className="contents" inert={inert}>
        <TitleBar title={title} />
        {children}
      </div>
      {cover}
    </div>
  );
}

import type { ReactNode } from 'react';

export function TitleBarButton({
  icon,
  label,
  onClick,
  isCloseBtn = false,
}: {
  icon: ReactNode;
  label: string;
  onClick: () => void;
  isCloseBtn?: boolean;
}) {
  const colours = isCloseBtn
    ? 'hover:bg-[#CF1616] active:bg-[#CF1616D9]'
    : 'hover:bg-[#43454A] active:bg-[#43454A80]';
  return (
    <button
      type="button"
      aria-label={label}
      className={`focus-ring-inset flex h-[42px] w-[42px] items-center justify-center border-0 ${colours}`}
      onClick={onClick}
    >
      {icon}
    </button>
  );
}

/** The drawn box of a check box: a blue square with a white tick when checked. */
export function TickBox({ checked, error = false }: { checked: boolean; error?: boolean }) {
  return (
    <span
      className={`flex h-4 w-4 shrink-0 items-center justify-center rounded-[2px] border ${
        checked ? 'border-[#3B63FF] bg-[#3B63FF]' : error ? 'border-[#F65357]' : 'border-[#4C4E52]'
      }`}
    >
      {checked && (
        <svg width="10" height="8" viewBox="0 0 10 8" aria-hidden="true">
          <path d="M1 4l2.6 2.6L9 1" fill="none" stroke="#fff" strokeWidth="1.5" strokeLinecap="round" strokeLinejoin="round" />
        </svg>
      )}
    </span>
  );
}

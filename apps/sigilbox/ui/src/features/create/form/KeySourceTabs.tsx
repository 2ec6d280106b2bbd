export function KeySourceTabs({
  title,
  tab1Title,
  tab2Title,
  selectedTab,
  setSelectedTab,
}: {
  title: string;
  tab1Title: string;
  tab2Title: string;
  selectedTab: 1 | 2;
  setSelectedTab: (tab: 1 | 2) => void;
}) {
  const tab = (n: 1 | 2, text: string) => (
    <button
      type="button"
      aria-pressed={selectedTab === n}
      onClick={() => setSelectedTab(n)}
      className="group flex flex-1 rounded-[4px] border-0 bg-transparent p-0"
    >
      {/* Dimmed inside: the button itself stays opaque, so its focus ring does too. */}
      <span
        className={`w-full rounded-[4px] border px-2 py-2 text-[12px] text-[#DFE1E5] group-hover:border-[#646cff] ${
          selectedTab === n ? 'border-[#6C9DFF] font-bold' : 'border-[#4C4E52] font-normal opacity-50'
        }`}
      >
        {text}
      </span>
    </button>
  );
  return (
    <div className="flex flex-col gap-2">
      <span className="text-[13px] font-bold text-[#DFE1E5]">{title}</span>
      <div className="flex gap-2">
        {tab(1, tab1Title)}
        {tab(2, tab2Title)}
      </div>
    </div>
  );
}

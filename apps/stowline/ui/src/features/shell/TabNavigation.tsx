// The tab strip of window "main". Each tab is a button: it takes the focus in
// reading order, and Enter or Space selects it as a click does.
export type TabId = 'packages' | 'advanced' | 'extension';

export const TABS: readonly { id: TabId; text: string }[] = [
  { id: 'packages', text: 'Installed Packages' },
  { id: 'advanced', text: 'Advanced SDK Installation' },
  { id: 'extension', text: 'Extension SDK' },
];

interface TabNavigationProps {
  active: TabId;
  onSelect: (tab: TabId) => void;
}

export default function TabNavigation({ active, onSelect }: TabNavigationProps) {
  return (
    <div className="tab-navigation" role="tablist">
      {TABS.map((tab) => (
        <button
          key={tab.id}
          type="button"
          role="tab"
          aria-selected={active === tab.id}
          className={`tab-item${active === tab.id ? ' active' : ''}`}
          onClick={() => onSelect(tab.id)}
        >
          <span className="tab-text">{tab.text}</span>
        </button>
      ))}
    </div>
  );
}

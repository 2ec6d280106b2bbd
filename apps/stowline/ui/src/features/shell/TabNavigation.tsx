// The tab strip of window "main".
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
    <div className="tab-navigation">
      {TABS.map((tab) => (
        <div key={tab.id} className={`tab-item${active === tab.id ? ' active' : ''}`} onClick={() => onSelect(tab.id)}>
          <span className="tab-text">{tab.text}</span>
        </div>
      ))}
    </div>
  );
}

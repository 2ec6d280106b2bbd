import type { Ref } from 'react';
import { RestingButton } from '../../components/RestingButton';
import type { SubTab } from './useExtensionSdk';

export interface SubTabBarProps {
  current: SubTab;
  busy: boolean;
  onChange: (tab: SubTab) => void;
  onAdd: () => void;
  /** The "Add Extension" button, where the focus goes when the dialog it opened closes. */
  addRef?: Ref<HTMLButtonElement>;
}

const SUB_TABS: readonly [SubTab, string][] = [
  ['repositories', 'Repositories'],
  ['packages', 'Packages'],
];

// "Repositories", "Packages" and, at the right end, "Add Extension".
export function SubTabBar({ current, busy, onChange, onAdd, addRef }: SubTabBarProps) {
  return (
    <div className="extension-sdk-tabs">
      {SUB_TABS.map(([tab, label]) => (
        <button key={tab} type="button" className={current === tab ? 'tab-button active' : 'tab-button'} onClick={() => onChange(tab)}>
          {label}
        </button>
      ))}
      <RestingButton ref={addRef} className="tab-add-button" title="Add Extension" resting={busy} onClick={onAdd}>
        <span className="update-button-content">
          <img className="add-button-icon" src="/Add.svg" alt="Add" />
          <span className="add-button-text">Add Extension</span>
        </span>
      </RestingButton>
    </div>
  );
}

import { useCallback, useRef } from 'react';
import { tabStops } from '../../components/modalLayer';
import type { ExtensionPackageTreeProps } from './ExtensionPackageTree';
import { ExtensionPackageTree } from './ExtensionPackageTree';
import { PackageDetailPanel } from './PackageDetailPanel';
import type { ExtensionTreeNode, PackageDetails } from './extensionTree';

export interface PackagesPanelProps extends ExtensionPackageTreeProps {
  loading: boolean;
  empty: boolean;
  details: PackageDetails | null;
  onCloseDetails: () => void;
}

// The extension packages: their tree and, once one is picked, its details.
// Closing the details hands the focus back to the label that opened them; when
// a reload has taken that label away, to the first control of its top-level row
// (a child's parent expander), else to the tree's first control.
export function PackagesPanel({
  loading,
  empty,
  details,
  onCloseDetails,
  onDetails,
  ...treeProps
}: PackagesPanelProps) {
  const layout = useRef<HTMLDivElement>(null);
  // The label pressed for the details on show, and its top-level row, both taken when pressed.
  const opener = useRef<{ label: Element; row: Element | null } | null>(null);
  const openDetails = useCallback(
    (node: ExtensionTreeNode) => {
      const label = document.activeElement;
      const inTree = label && layout.current?.querySelector('.extension-sdk-tree-view')?.contains(label);
      opener.current = inTree ? { label, row: label.closest('.ext-tree-item-wrapper') } : null;
      onDetails(node);
    },
    [onDetails],
  );
  const backToTree = () => {
    const { label, row } = opener.current ?? {};
    if (label instanceof HTMLElement && label.isConnected) return label;
    for (const holder of [row, layout.current?.querySelector('.extension-sdk-tree-view')]) {
      const first = holder instanceof HTMLElement && holder.isConnected ? tabStops(holder)[0] : undefined;
      if (first) return first;
    }
    return null;
  };
  return (
    <div className="extension-sdk-packages-container">
      {loading ? (
        <div className="extension-sdk-loading">Loading packages...</div>
      ) : empty ? (
        <div className="extension-sdk-empty">No extension packages available. Activate an extension and click Refresh.</div>
      ) : (
        <div ref={layout} className="extension-sdk-tree-layout">
          <ExtensionPackageTree {...treeProps} onDetails={openDetails} />
          {details && <PackageDetailPanel details={details} onClose={onCloseDetails} focusFallback={backToTree} />}
        </div>
      )}
    </div>
  );
}

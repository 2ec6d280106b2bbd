import type { ExtensionPackageTreeProps } from './ExtensionPackageTree';
import { ExtensionPackageTree } from './ExtensionPackageTree';
import { PackageDetailPanel } from './PackageDetailPanel';
import type { PackageDetails } from './extensionTree';

export interface PackagesPanelProps extends ExtensionPackageTreeProps {
  loading: boolean;
  empty: boolean;
  details: PackageDetails | null;
  onCloseDetails: () => void;
}

// The extension packages: their tree and, once one is picked, its details.
export function PackagesPanel({ loading, empty, details, onCloseDetails, ...treeProps }: PackagesPanelProps) {
  return (
    <div className="extension-sdk-packages-container">
      {loading ? (
        <div className="extension-sdk-loading">Loading packages...</div>
      ) : empty ? (
        <div className="extension-sdk-empty">No extension packages available. Activate an extension and click Refresh.</div>
      ) : (
        <div className="extension-sdk-tree-layout">
          <ExtensionPackageTree {...treeProps} />
          {details && <PackageDetailPanel details={details} onClose={onCloseDetails} />}
        </div>
      )}
    </div>
  );
}

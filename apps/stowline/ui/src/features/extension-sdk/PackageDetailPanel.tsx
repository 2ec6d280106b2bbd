import { useRef } from 'react';
import { useFocusFallback } from '../../components/focusFallback';
import type { PackageDetails } from './extensionTree';

export interface PackageDetailPanelProps {
  details: PackageDetails;
  onClose: () => void;
  /** Where the focus goes when the panel closes while it held the focus. */
  focusFallback: () => HTMLElement | null;
}

export function PackageDetailPanel({ details, onClose, focusFallback }: PackageDetailPanelProps) {
  const root = useRef<HTMLDivElement>(null);
  useFocusFallback(root, focusFallback);
  return (
    <div ref={root} className="extension-sdk-detail-panel">
      <div className="extension-sdk-detail-panel-header">
        <h3>Package Details</h3>
        <button
          type="button"
          className="extension-sdk-detail-panel-close"
          title="Close"
          aria-label="Close package details"
          onClick={onClose}
        >
          <img className="close-icon" src="/Close.svg" alt="Close" />
        </button>
      </div>
      <div className="detail-section">
        <h4>Description</h4>
        <p>{details.description || 'No description available'}</p>
      </div>
      <div className="detail-section">
        <h4>Information</h4>
        <table className="detail-table">
          <tbody>
            <tr>
              <td className="detail-label">Name:</td>
              <td>{details.name}</td>
            </tr>
            <tr>
              <td className="detail-label">Version:</td>
              <td>{details.version}</td>
            </tr>
            <tr>
              <td className="detail-label">Vendor:</td>
              <td>{details.vendor}</td>
            </tr>
            <tr>
              <td className="detail-label">Extension:</td>
              <td>{details.extensionName}</td>
            </tr>
            <tr>
              <td className="detail-label">Status:</td>
              <td>
                {details.installed ? (
                  <span className="status-installed">✓ Installed</span>
                ) : (
                  <span className="status-not-installed">○ Not Installed</span>
                )}
              </td>
            </tr>
          </tbody>
        </table>
      </div>
      <div className="detail-section">
        <h4>License Agreement</h4>
        <div className="license-content">{details.license}</div>
      </div>
    </div>
  );
}

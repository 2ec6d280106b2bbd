import { useRef } from 'react';
import { useFocusFallback } from '../../components/focusFallback';
import { pressKeys } from '../../components/pressable';
import { RestingButton } from '../../components/RestingButton';
import type { ExtensionInformation } from '../../lib/types';
import { isActive, isDefault, repositoryCellText } from './extensionTexts';

export interface RepositoriesPanelProps {
  extensions: readonly ExtensionInformation[];
  selectedId: string | null;
  busy: boolean;
  onSelect: (id: string) => void;
  onToggleActivation: (ext: ExtensionInformation) => void;
  onEdit: (ext: ExtensionInformation) => void;
  onDelete: (ext: ExtensionInformation) => void;
  /** Where the focus goes when the panel is made anew (after a delete) while it held the focus. */
  focusFallback?: () => HTMLElement | null;
}

// The extension repositories as a table, and the details of the one selected.
// While the page is busy the switches and buttons rest, keeping the focus of
// the one just pressed.
export function RepositoriesPanel({
  extensions,
  selectedId,
  busy,
  onSelect,
  onToggleActivation,
  onEdit,
  onDelete,
  focusFallback = () => null,
}: RepositoriesPanelProps) {
  const selected = selectedId === null ? undefined : extensions.find((e) => e.id === selectedId);
  const root = useRef<HTMLDivElement>(null);
  useFocusFallback(root, focusFallback);
  return (
    <div ref={root} className="extension-sdk-table-container">
      {busy && extensions.length === 0 ? (
        <div className="extension-sdk-loading">Loading extensions...</div>
      ) : extensions.length === 0 ? (
        <div className="extension-sdk-empty">No extensions configured. Click "Add" to add a new extension.</div>
      ) : (
        <div className="repositories-section">
          <table className="extension-sdk-table repositories-table">
            <thead>
              <tr>
                <th className="col-active">Active</th>
                <th className="col-name">Name</th>
                <th className="col-url">Repository URL</th>
                <th className="col-action">Action</th>
              </tr>
            </thead>
            <tbody>
              {extensions.map((ext) => (
                <tr
                  key={ext.id}
                  className={ext.id === selectedId ? 'selected' : undefined}
                  tabIndex={0}
                  aria-selected={ext.id === selectedId}
                  onClick={() => onSelect(ext.id)}
                  onKeyDown={pressKeys(() => onSelect(ext.id))}
                >
                  <td className="col-active">
                    <RestingButton
                      className="activation-toggle"
                      title={isActive(ext) ? 'Deactivate' : 'Activate'}
                      resting={busy}
                      onClick={(e) => {
                        e.stopPropagation();
                        onToggleActivation(ext);
                      }}
                    >
                      {isActive(ext) ? (
                        <img className="activation-icon" src="/Select.svg" alt="Active" />
                      ) : (
                        <img className="activation-icon" src="/Ellipse.svg" alt="Inactive" />
                      )}
                    </RestingButton>
                  </td>
                  <td className="col-name" title={ext.name}>
                    {ext.name}
                  </td>
                  <td className="col-url url-cell" title={ext.repository}>
                    {repositoryCellText(ext)}
                  </td>
                  <td className="col-action action-cell">
                    <RowAction title="Edit" icon="/Edit.svg" disabled={isDefault(ext)} resting={busy} onPress={() => onEdit(ext)} />
                    <RowAction
                      danger
                      title="Delete"
                      icon="/Trash.svg"
                      disabled={isDefault(ext)}
                      resting={busy}
                      onPress={() => onDelete(ext)}
                    />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          {selected ? (
            <div className="selected-details-section">
              <h3 className="details-section-title">Selected Extension Details</h3>
              <table className="extension-sdk-table details-table">
                <thead>
                  <tr>
                    <th>Name</th>
                    <th>Vendor</th>
                    <th>Repository URL</th>
                    <th>Description</th>
                  </tr>
                </thead>
                <tbody>
                  <tr>
                    <td className="details-col-name">{selected.name}</td>
                    <td className="details-col-vendor">{selected.vendor || 'Unknown'}</td>
                    <td className="details-col-url url-cell" title={selected.repository}>
                      {selected.repository}
                    </td>
                    <td className="details-col-description">{selected.description || 'No description available'}</td>
                  </tr>
                </tbody>
              </table>
            </div>
          ) : selectedId === null ? (
            <div className="no-selection-message">Select an extension from the list above to view details</div>
          ) : null}
        </div>
      )}
    </div>
  );
}

interface RowActionProps {
  title: string;
  icon: string;
  danger?: boolean;
  /** Never usable (a default extension). */
  disabled: boolean;
  /** Not usable while the page is busy. */
  resting: boolean;
  onPress: () => void;
}

// An icon button of a row; it acts on the row's extension without selecting the row.
function RowAction({ title, icon, danger = false, disabled, resting, onPress }: RowActionProps) {
  return (
    <RestingButton
      className={danger ? 'btn-icon btn-action btn-danger' : 'btn-icon btn-action'}
      title={title}
      aria-label={title}
      disabled={disabled}
      resting={resting}
      onClick={(e) => {
        e.stopPropagation();
        onPress();
      }}
    >
      <img className="action-icon" src={icon} alt={title} />
    </RestingButton>
  );
}

import { Modal } from '../../components/Modal';
import { RestingButton } from '../../components/RestingButton';

export interface ExtensionDialogState {
  open: boolean;
  mode: 'add' | 'edit';
  id?: string;
  name: string;
  repository: string;
}

export const CLOSED_DIALOG: ExtensionDialogState = { open: false, mode: 'add', name: '', repository: '' };

export interface ExtensionDialogProps {
  state: ExtensionDialogState;
  submitting: boolean;
  onChange: (change: Partial<Pick<ExtensionDialogState, 'name' | 'repository'>>) => void;
  onBrowse: () => void;
  onCancel: () => void;
  onConfirm: () => void;
  /** Where the focus goes when the dialog closes and the button that opened it is gone. */
  returnFocus?: () => HTMLElement | null;
}

// Add or edit one extension repository. It holds the keyboard, starting in the
// Name field. While a request runs its buttons rest, so a second press cannot
// send the same request again, and the one pressed keeps the focus.
export function ExtensionDialog({
  state,
  submitting,
  onChange,
  onBrowse,
  onCancel,
  onConfirm,
  returnFocus,
}: ExtensionDialogProps) {
  const title = state.mode === 'add' ? 'Add Extension' : 'Edit Extension';
  return (
    <Modal overlayClassName="extension-sdk-dialog-overlay" className="extension-sdk-dialog" label={title} returnFocus={returnFocus}>
      <h3>{title}</h3>
      <div className="dialog-field">
        <label htmlFor="extension-dialog-name">Name</label>
        <input
          id="extension-dialog-name"
          data-autofocus
          type="text"
          placeholder="Enter extension name"
          value={state.name}
          onChange={(e) => onChange({ name: e.target.value })}
        />
      </div>
      <div className="dialog-field">
        <label htmlFor="extension-dialog-repository">Repository URL</label>
        <div className="dialog-input-row">
          <input
            id="extension-dialog-repository"
            type="text"
            placeholder="Enter URL or browse for .zip file"
            value={state.repository}
            onChange={(e) => onChange({ repository: e.target.value })}
          />
          <RestingButton className="btn btn-secondary" title="Browse" resting={submitting} onClick={onBrowse}>
            ...
          </RestingButton>
        </div>
        <div className="dialog-hint">Enter a server URL or browse for a local .zip file</div>
      </div>
      <div className="dialog-actions">
        <RestingButton className="btn btn-secondary" resting={submitting} onClick={onCancel}>
          Cancel
        </RestingButton>
        <RestingButton className="btn btn-primary" resting={submitting} onClick={onConfirm}>
          {state.mode === 'add' ? 'Add' : 'Save'}
        </RestingButton>
      </div>
    </Modal>
  );
}

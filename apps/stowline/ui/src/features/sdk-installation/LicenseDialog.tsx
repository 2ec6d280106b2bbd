import { Modal } from '../../components/Modal';
import { dragRegion } from '../../lib/host';

export interface LicenseDialogProps {
  onAccept: () => void;
  onClose: () => void;
}

const CONDITIONS = [
  'You may install and use the Software only to develop, test and demonstrate applications for devices running the Korvo platform.',
  'You may not copy, modify, rent, sell, distribute or create derivative works of the Software, except as expressly permitted by this Agreement.',
  'You may not reverse engineer, decompile or disassemble the Software, except to the extent that applicable law expressly permits such activity.',
  'The Software contains system images and components licensed from third parties. Their own licence terms, supplied with the Software, apply to those components.',
  'The Software is provided "as is", without warranty of any kind. The licensor is not liable for any damages arising from the use of the Software.',
  'This Agreement ends automatically if you fail to comply with any of its terms. On termination you must remove every copy of the Software.',
];

// The emulator licence the user accepts before a TV SDK is installed. It holds
// the keyboard; the focus starts on the licence text, which the arrow keys scroll.
export function LicenseDialog({ onAccept, onClose }: LicenseDialogProps) {
  return (
    <Modal overlayClassName="license-dialog-overlay" className="license-dialog-container" label="License Agreement">
      <div className="license-dialog-header" {...dragRegion}>
        <span className="license-dialog-header-text">License Agreement</span>
        <button type="button" className="license-dialog-close-button" aria-label="Close" onClick={onClose}>
          <img className="license-dialog-close-icon" src="/Close.svg" alt="Close" />
        </button>
      </div>
      <div className="license-dialog-body">
        <div className="license-dialog-body-header">
          <div className="license-dialog-body-header-title">Emulator Software License Agreement</div>
          <div className="license-dialog-body-header-instruction">
            Please review and accept the license terms before installing or updating packages
          </div>
          <div className="license-dialog-body-header-copyright">
            Copyright © Korvo Platform Project. All rights reserved.
          </div>
        </div>
        <div className="license-dialog-body-body" tabIndex={0} data-autofocus>
          <p className="license-dialog-paragraph">
            This Emulator Software License Agreement ("Agreement") is a legal agreement between you and the
            licensor of the TV emulator software, including its system images, tools and documentation (the
            "Software"). By selecting "Accept" you agree to be bound by the terms of this Agreement.
          </p>
          <ol>
            {CONDITIONS.map((text) => (
              <li key={text} className="license-dialog-paragraph">
                {text}
              </li>
            ))}
          </ol>
        </div>
      </div>
      <div className="license-dialog-actions">
        <button type="button" className="action-button" onClick={onAccept}>
          Accept
        </button>
      </div>
    </Modal>
  );
}

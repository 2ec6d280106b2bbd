// The focus ring as the style sheets draw it on the controls of both windows.
import { cleanup, render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterAll, afterEach, beforeAll, expect, test } from 'vitest';
import { installStyles } from '../test/styles';

let removeStyles: () => void;
beforeAll(() => {
  removeStyles = installStyles();
});
afterAll(() => removeStyles());
afterEach(cleanup);

const ACCENT = '#3b63ff';
const button = (className: string) => <button type="button" className={className} data-focus />;

// Filled and outlined controls get the ring 2px off their edge, clear of their own
// colour and outline; controls at the window's edge or filling a box that clips
// get it inside their edge, where it stays in view.
const CONTROLS: [string, ReactNode, 'outside' | 'inside'][] = [
  ['an Uninstall card button', button('sdk-install-button uninstall'), 'outside'],
  ['an Install card button (outlined)', button('sdk-install-button'), 'outside'],
  ['Accept of the licence', button('action-button'), 'outside'],
  ['OK of a popup', button('popup-button ok'), 'outside'],
  ['Apply of the repository window', button('apply-button enabled'), 'outside'],
  ['Cancel of the repository window (outlined)', button('cancel-button'), 'outside'],
  [
    'Browse of the repository window',
    <div className="repo-body-form-content-tv-input">
      <button type="button" data-focus>
        Browse
      </button>
    </div>,
    'outside',
  ],
  ['Update (outlined)', button('update-button enabled'), 'outside'],
  ['a header card (outlined)', button('header-card'), 'outside'],
  ['Add Extension (outlined)', button('tab-add-button'), 'outside'],
  ['Add of the extension dialog', button('btn btn-primary'), 'outside'],
  ['an extension package Install', button('btn-install'), 'outside'],
  ['an extension switch', button('activation-toggle'), 'outside'],
  [
    'the title bar close button',
    <div className="title-bar">
      <div className="title-bar-controls">
        <button type="button" className="title-bar-button close" data-focus />
      </div>
    </div>,
    'inside',
  ],
  ['a tab of the main window', button('tab-item active'), 'inside'],
  [
    'an extension repository row',
    <table className="extension-sdk-table repositories-table">
      <tbody>
        <tr tabIndex={0} className="selected" data-focus>
          <td>Ext</td>
        </tr>
      </tbody>
    </table>,
    'inside',
  ],
  ['the licence close button', button('license-dialog-close-button'), 'inside'],
  ['the repository window close button', button('repo-body-header-close'), 'inside'],
  [
    "a popup's scrolling text",
    <div className="popup-container repo-config-error">
      <div className="popup-body" tabIndex={0} data-focus>
        <p className="popup-text">text</p>
      </div>
    </div>,
    'inside',
  ],
];

test.each(CONTROLS)('%s shows the ring when the keyboard reaches it', (_, markup, side) => {
  const { container } = render(<>{markup}</>);
  const control = container.querySelector<HTMLElement>('[data-focus]')!;
  control.focus();
  const style = getComputedStyle(control);
  expect([style.outlineStyle, style.outlineWidth, style.outlineColor]).toEqual(['solid', '2px', ACCENT]);
  const offset = parseFloat(style.outlineOffset);
  if (side === 'outside') {
    expect(offset).toBeGreaterThanOrEqual(2);
  } else {
    // Inside the edge, clear of a border or marker there, and not in the control's own colour.
    expect(offset).toBeLessThanOrEqual(-4);
    expect(style.backgroundColor).not.toBe(ACCENT);
  }
});

import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, expect, test, vi } from 'vitest';
import { Popup } from './Popup';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const tab = (shiftKey = false) => fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Tab', shiftKey });

/** Lays the popup's body out as `textHeight` of text in a box 70px high. */
function layOut(textHeight: number) {
  vi.spyOn(HTMLElement.prototype, 'scrollHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return this.classList.contains('popup-body') ? textHeight : 0;
  });
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return this.classList.contains('popup-body') ? 70 : 0;
  });
}

const withOk = (text: ReactNode) => (
  <Popup isOpen title="Repository Configuration" width={400} height={200} customClass="repo-config-error" onOk={() => {}}>
    <p className="popup-text">{text}</p>
  </Popup>
);
const withoutControls = (text: ReactNode) => (
  <Popup isOpen title="Repository Configuration" width={300} height={96} showProgressBar hideFooter customClass="repo-config">
    <p>{text}</p>
  </Popup>
);

// What has the focus when the popup opens, then after each Tab, then after a Shift+Tab.
const body = () => document.querySelector('.popup-body');
const ok = () => screen.getByRole('button', { name: 'OK' });
const dialog = () => screen.getByRole('dialog');
test.each([
  ['text that scrolls, with OK', withOk, 200, [ok, body, ok, body]],
  ['text that fits, with OK', withOk, 40, [ok, ok, ok, ok]],
  ['text that scrolls, no control', withoutControls, 200, [dialog, body, body, body]],
  ['text that fits, no control', withoutControls, 40, [dialog, dialog, dialog, dialog]],
] as const)('%s: the text takes the focus only when it scrolls, and the focus stays in the box', (_, popup, textHeight, order) => {
  layOut(textHeight);
  render(
    <>
      <button type="button">Behind</button>
      {popup('Failed to apply repository configuration\n\nSee the log')}
    </>,
  );
  expect(body()!.getAttribute('tabindex')).toBe(textHeight > 70 ? '0' : null);
  const seen = [document.activeElement];
  tab();
  seen.push(document.activeElement);
  tab();
  seen.push(document.activeElement);
  tab(true);
  seen.push(document.activeElement);
  expect(seen).toEqual(order.map((f) => f()));
});

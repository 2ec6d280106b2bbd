import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, expect, test, vi } from 'vitest';
import { pressKey } from '../test/keyboard';
import { installStyles } from '../test/styles';
import { RestingButton } from './RestingButton';

let removeStyles: () => void;
beforeAll(() => {
  removeStyles = installStyles();
});
afterAll(() => removeStyles());
afterEach(cleanup);

// A resting button keeps the focus, yet the pointer sees it as the disabled one it stands for.
test.each([
  'tab-add-button',
  'activation-toggle',
  'btn-icon btn-action',
  'btn-icon btn-action btn-danger',
  'btn-install',
  'btn-uninstall',
  'btn btn-primary',
  'btn btn-secondary',
  'sdk-install-button',
  'sdk-install-button uninstall',
  'update-button enabled',
])('a resting %s looks as a disabled one', (className) => {
  const { getAllByRole } = render(
    <>
      <button type="button" className={className} disabled />
      <RestingButton className={className} resting />
    </>,
  );
  const [disabled, resting] = getAllByRole('button').map((b) => getComputedStyle(b));
  for (const property of ['opacity', 'cursor', 'background-color'])
    expect(resting!.getPropertyValue(property), property).toBe(disabled!.getPropertyValue(property));
});

// What holds a resting button hears nothing of a press on it, whichever event it listens to.
test.each([
  [
    'a pointer press',
    (b: HTMLElement) => {
      fireEvent.pointerDown(b);
      fireEvent.mouseDown(b);
      fireEvent.pointerUp(b);
      fireEvent.mouseUp(b);
      fireEvent.click(b);
      fireEvent.doubleClick(b);
    },
  ],
  ['Enter', (b: HTMLElement) => pressKey(b, 'Enter')],
  ['Space', (b: HTMLElement) => pressKey(b, ' ')],
])('%s on a resting button reaches neither it nor what holds it', (_, press) => {
  const own = vi.fn();
  const holder = vi.fn();
  const events = ['Click', 'DoubleClick', 'MouseDown', 'MouseUp', 'PointerDown', 'PointerUp', 'KeyDown', 'KeyUp'];
  const listeners = Object.fromEntries(events.map((name) => [`on${name}`, () => holder(name)]));
  render(
    <div {...listeners}>
      <RestingButton resting onClick={own}>
        Go
      </RestingButton>
    </div>,
  );
  press(screen.getByRole('button', { name: 'Go' }));
  expect(own).not.toHaveBeenCalled();
  expect(holder.mock.calls).toEqual([]);
});

import { cleanup, render, screen } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, expect, test } from 'vitest';
import { installStyles } from '../../test/styles';
import { Notices } from './Notices';

let removeStyles: () => void;
beforeAll(() => {
  removeStyles = installStyles();
});
afterAll(() => removeStyles());
afterEach(cleanup);

test('a notice naming a long extension is cut to two lines, with the whole text as its tooltip', () => {
  const message = `Extension '${'x'.repeat(240)}' added successfully`;
  render(
    <div className="extension-sdk-page">
      <Notices toasts={[{ id: 0, type: 'success', message }]} onDismiss={() => {}} />
    </div>,
  );
  const text = screen.getByText(message);
  expect(text.getAttribute('title')).toBe(message);
  const style = getComputedStyle(text);
  // The line height is a factor of the font size.
  const line = parseFloat(style.lineHeight) * parseFloat(style.fontSize);
  expect(style.overflow).toBe('hidden');
  expect(parseFloat(style.maxHeight)).toBeLessThanOrEqual(2 * line + 0.5);
});

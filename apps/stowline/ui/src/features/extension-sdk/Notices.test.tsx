import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, expect, test, vi } from 'vitest';
import type { StowlineDataProvider } from '../../lib/StowlineDataProvider';
import type { OperationResult } from '../../lib/types';
import { extension } from '../../test/extensions';
import { installStyles } from '../../test/styles';
import { ExtensionSdkPage } from './ExtensionSdkPage';
import { Notices } from './Notices';

let removeStyles: () => void;
beforeAll(() => {
  removeStyles = installStyles();
});
afterAll(() => removeStyles());
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

test('a notice naming a long extension shortens the name, keeps how it ended, and stays two lines high', () => {
  const name = 'x'.repeat(240);
  const message = `Extension '${name}' added successfully`;
  render(
    <div className="extension-sdk-page">
      <Notices toasts={[{ id: 0, type: 'success', message, name }]} onDismiss={() => {}} />
    </div>,
  );
  const text = screen.getByTitle(message);
  expect(text.textContent).toMatch(/^Extension 'x+…x+' added successfully$/);
  const style = getComputedStyle(text);
  // The line height is a factor of the font size.
  const line = parseFloat(style.lineHeight) * parseFloat(style.fontSize);
  expect(style.overflow).toBe('hidden');
  expect(parseFloat(style.maxHeight)).toBeLessThanOrEqual(2 * line + 0.5);
});

test('notices about an extension with a long name each still tell how the step ended', async () => {
  const name = 'a-very-long-extension-name-that-fills-more-than-two-lines-of-a-notice-by-itself';
  const said = (verb: string) => async (): Promise<OperationResult> => ({
    success: true,
    message: `Extension SDK ${name} ${verb}`,
  });
  vi.spyOn(console, 'log').mockImplementation(() => {});
  const provider = {
    getExtensionSdkData: async () => [extension('a', { name }), extension('b', { name, activate: 'false' })],
    toggleExtensionSdkActivation: (_id: string, on: boolean) => said(on ? 'activated' : 'deactivated')(),
    removeExtensionSdk: said('removed'),
  };
  render(<ExtensionSdkPage dataProvider={provider as unknown as StowlineDataProvider} sdkStatus={{}} />);
  await screen.findAllByText(name);
  await act(async () => fireEvent.click(screen.getByTitle('Deactivate')));
  await act(async () => fireEvent.click(screen.getByTitle('Activate')));
  await act(async () => fireEvent.click(screen.getAllByRole('button', { name: 'Delete' })[0]!));
  const shown = [...document.querySelectorAll('.extension-sdk-toast-message')].map((m) => [m.textContent, m.getAttribute('title')]);
  expect(shown).toEqual([
    ['Extension SDK a-very-long-extensi…a-notice-by-itself deactivated', `Extension SDK ${name} deactivated`],
    ['Extension SDK a-very-long-extensio…-a-notice-by-itself activated', `Extension SDK ${name} activated`],
    ['Extension SDK a-very-long-extension…f-a-notice-by-itself removed', `Extension SDK ${name} removed`],
  ]);
});

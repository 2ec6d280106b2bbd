import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, expect, test, vi } from 'vitest';
import type { StowlineDataProvider } from '../../lib/StowlineDataProvider';
import type { OperationResult } from '../../lib/types';
import { extension } from '../../test/extensions';
import { lineCount } from '../../test/noticeLayout';
import { installStyles } from '../../test/styles';
import { ExtensionSdkPage } from './ExtensionSdkPage';
import { Notices } from './Notices';

// A laid-out page for the notices: a message is `width` px wide, a letter of the
// fake layout's units 7 px per unit, a line 18.2 px high (the style's two lines
// hold 36.4 px). A changed width reaches the notices through their resize observers.
const UNIT = 7;
const LINE = 18.2;
let width = 310;
const observers: (() => void)[] = [];
const linesOf = (text: string, px = width) => lineCount(text, Math.floor(px / UNIT));

let removeStyles: () => void;
beforeAll(() => {
  removeStyles = installStyles();
});
afterAll(() => removeStyles());
beforeEach(() => {
  width = 310;
  observers.length = 0;
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
    const message = this.classList.contains('extension-sdk-toast-message');
    const w = !message ? 0 : this.style.width ? parseFloat(this.style.width) : width;
    const height = message ? linesOf(this.textContent ?? '', w) * LINE : 0;
    return { x: 0, y: 0, top: 0, left: 0, bottom: height, right: w, width: w, height, toJSON: () => ({}) };
  });
  vi.stubGlobal(
    'ResizeObserver',
    class {
      constructor(callback: () => void) {
        observers.push(callback);
      }
      observe() {}
      disconnect() {}
    },
  );
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const resize = (to: number) => act(() => {
  width = to;
  for (const observer of observers) observer();
});

test('a notice naming a name in wide capitals keeps it to what fits two lines, follows its width, and keeps the whole text as its tooltip', async () => {
  const name = 'WM'.repeat(60);
  const message = `Extension '${name}' added successfully`;
  render(
    <div className="extension-sdk-page">
      <Notices toasts={[{ id: 0, type: 'success', message, name }]} onDismiss={() => {}} />
    </div>,
  );
  const text = screen.getByTitle(message);
  const seen = () => [text.textContent!, linesOf(text.textContent!)] as const;
  const [first, firstLines] = seen();
  expect(first).toMatch(/^Extension 'WM[WM]*…[WM]*WM' added successfully$/);
  expect(firstLines).toBe(2);
  await resize(500);
  const [wider, widerLines] = seen();
  expect(wider).toMatch(/^Extension 'WM[WM]*…[WM]*WM' added successfully$/);
  expect([widerLines, wider.length > first.length]).toEqual([2, true]);
  await resize(200);
  const [narrower, narrowerLines] = seen();
  expect([narrowerLines, narrower.length < first.length]).toEqual([2, true]);
  // The unseen copy it measured with is gone.
  expect(document.querySelectorAll('.extension-sdk-toast-message')).toHaveLength(1);
});

test('a notice shows whole until its page is laid out, held to two lines by its style; then a long one is cut to fit and a short one stays whole', async () => {
  const name = 'W'.repeat(80);
  const long = `Extension SDK ${name} removed`;
  width = 0;
  render(
    <div className="extension-sdk-page">
      <Notices
        toasts={[
          { id: 0, type: 'success', message: 'Extension SDK tv removed', name: 'tv' },
          { id: 1, type: 'success', message: long, name },
        ]}
        onDismiss={() => {}}
      />
    </div>,
  );
  const text = screen.getByTitle(long);
  expect(text.textContent).toBe(long);
  const style = getComputedStyle(text);
  expect(style.overflow).toBe('hidden');
  expect(parseFloat(style.maxHeight)).toBeLessThanOrEqual(2 * LINE + 0.5);
  await resize(310);
  expect(screen.getByTitle('Extension SDK tv removed').textContent).toBe('Extension SDK tv removed');
  expect(text.textContent).toMatch(/^Extension SDK W+…W+ removed$/);
  expect(linesOf(text.textContent!)).toBe(2);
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
  const shown = [...document.querySelectorAll('.extension-sdk-toast-message')].map((m) => ({
    text: m.textContent!.replace(/^Extension SDK a-very-long-[^ ]+…[^ ]+-by-itself /, '… '),
    title: m.getAttribute('title'),
    lines: linesOf(m.textContent!),
  }));
  expect(shown).toEqual(
    ['deactivated', 'activated', 'removed'].map((verb) => ({ text: `… ${verb}`, title: `Extension SDK ${name} ${verb}`, lines: 2 })),
  );
});

import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState, type ReactNode } from 'react';
import { afterEach, expect, test, vi } from 'vitest';
import { ExtensionDialog, type ExtensionDialogState } from '../features/extension-sdk/ExtensionDialog';
import { LicenseDialog } from '../features/sdk-installation/LicenseDialog';
import { pointerDown } from '../test/pointer';
import { Popup } from './Popup';

vi.mock('../lib/host', () => ({ dragRegion: {} }));

afterEach(cleanup);

const EDIT: ExtensionDialogState = { open: true, mode: 'edit', id: '1', name: 'Ext', repository: 'https://r/' };
const noop = () => {};

// Each modal of the program, and the control the focus starts on.
const MODALS: [string, () => ReactNode, () => HTMLElement][] = [
  ['the popup with OK', () => <Popup isOpen title="T" onOk={noop}>body</Popup>, () => screen.getByText('OK')],
  ['the popup without footer', () => <Popup isOpen title="T" hideFooter>body</Popup>, () => screen.getByRole('dialog')],
  [
    'the licence dialog',
    () => <LicenseDialog onAccept={noop} onClose={noop} />,
    () => document.querySelector<HTMLElement>('.license-dialog-body-body')!,
  ],
  [
    'the extension dialog',
    () => (
      <ExtensionDialog state={EDIT} submitting={false} onChange={noop} onBrowse={noop} onCancel={noop} onConfirm={noop} />
    ),
    () => screen.getByPlaceholderText('Enter extension name'),
  ],
];

/** A window's content with `modal` drawn deep inside it, the way the tabs draw theirs. */
function Window({ modal }: { modal: ReactNode }) {
  const [shown, setShown] = useState(true);
  return (
    <div className="App">
      <button type="button">Title bar</button>
      <div className="body">
        <button type="button" onClick={() => setShown(false)}>
          Behind
        </button>
        {shown && modal}
      </div>
    </div>
  );
}

const tab = (shiftKey = false) => fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Tab', shiftKey });
const inert = (el: Element) => el.closest('[inert]') !== null;

// The focus goes back once the commit that closed a dialog is over.
const settled = () => act(async () => {});

test.each(MODALS)('%s holds the keyboard and the pointer', async (_, modal, first) => {
  const behind = document.createElement('button');
  document.body.append(behind);
  behind.focus();
  const { unmount } = render(<Window modal={modal()} />);
  const dialog = screen.getByRole('dialog');

  expect(document.activeElement).toBe(first());
  // Nothing outside the dialog takes input, in the window or beside it.
  for (const name of ['Title bar', 'Behind']) expect(inert(screen.getByText(name))).toBe(true);
  expect(inert(behind)).toBe(true);
  expect(inert(dialog)).toBe(false);

  // Tab and Shift+Tab go round the dialog's own controls.
  const seen = new Set<Element | null>();
  for (let i = 0; i < 12; i++) {
    tab(i % 3 === 2);
    seen.add(document.activeElement);
    expect(dialog.contains(document.activeElement)).toBe(true);
  }
  const controls = [...dialog.querySelectorAll('button, input, [tabindex="0"]')];
  if (controls.length > 0) {
    expect(seen.size).toBe(controls.length);
    for (const c of controls) expect(seen.has(c)).toBe(true);
  }

  // Keys close nothing.
  fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
  expect(screen.getByRole('dialog')).toBe(dialog);

  unmount();
  expect(inert(behind)).toBe(false);
  await settled();
  expect(document.activeElement).toBe(behind);
  behind.remove();
});

// Shift+Tab as a person's keyboard sends it through the X server: the keysym is
// ISO_Left_Tab, which the engine names "Unidentified"; only its code says Tab.
const X_SHIFT_TAB = { key: 'Unidentified', code: 'Tab', shiftKey: true };

test.each(MODALS)('%s takes Shift+Tab from the X server as Shift+Tab', (_, modal, first) => {
  render(<Window modal={modal()} />);
  const dialog = screen.getByRole('dialog');
  const start = first();
  const taken = !fireEvent.keyDown(start, X_SHIFT_TAB);
  expect(taken).toBe(true);
  // The control before the first, round the box; a box with no control keeps the focus.
  const stops = [...dialog.querySelectorAll<HTMLElement>('button, input, [tabindex="0"]')];
  const at = stops.indexOf(start);
  expect(document.activeElement).toBe(stops.length ? stops.at(at - 1) : dialog);
  tab();
  expect(document.activeElement).toBe(start);
});

// The engine draws the ring on a control a script focuses only when the control before
// it showed one; after a pointer press opened the box, none did.
test.each(MODALS.filter(([name]) => name !== 'the popup without footer'))(
  'a control of %s that Tab or Shift+Tab reaches shows its ring',
  (_, modal) => {
    render(<Window modal={modal()} />);
    const focus = vi.spyOn(HTMLElement.prototype, 'focus');
    try {
      for (const shift of [false, false, true]) {
        focus.mockClear();
        tab(shift);
        expect(focus.mock.contexts).toEqual([document.activeElement]);
        expect(focus.mock.calls).toEqual([[{ focusVisible: true }]]);
      }
    } finally {
      focus.mockRestore();
    }
  },
);

test.each(MODALS)('a pointer press on the backdrop of %s leaves the focus where it was', (_, modal, first) => {
  render(<Window modal={modal()} />);
  const control = first();
  expect(document.activeElement).toBe(control);
  pointerDown(screen.getByRole('dialog').parentElement!);
  expect(document.activeElement).toBe(control);
});

test('what appears behind an open dialog is inert too, and all of it takes input again once it closes', async () => {
  function Page() {
    const [more, setMore] = useState(false);
    const [open, setOpen] = useState(true);
    return (
      <div>
        {more && <button type="button">Toast</button>}
        <Popup isOpen={open} title="T" onOk={() => setOpen(false)}>
          <button type="button" onClick={() => setMore(true)}>
            More
          </button>
        </Popup>
      </div>
    );
  }
  render(<Page />);
  fireEvent.click(screen.getByText('More'));
  await act(async () => {}); // the mutation observer's turn
  expect(inert(screen.getByText('Toast'))).toBe(true);
  fireEvent.click(screen.getByText('OK'));
  expect(document.querySelector('[inert]')).toBeNull();
});

// Where the second box is drawn: in a box of its own beside the first, or right beside it.
const SECOND_PLACES: [string, (popup: ReactNode) => ReactNode][] = [
  ['in a box beside the first', (popup) => <div>{popup}</div>],
  ['right beside the first', (popup) => popup],
];

test.each(SECOND_PLACES)(
  'stacked dialogs %s: the newest holds the keyboard; closing it gives the keyboard back to the one below',
  async (_, place) => {
    function Page({ second }: { second: boolean }) {
      return (
        <div>
          <button type="button">Behind</button>
          <Popup isOpen title="First" onOk={noop} />
          {second && place(<Popup isOpen title="Second" onOk={noop} />)}
        </div>
      );
    }
    const { rerender } = render(<Page second={false} />);
    const [firstOk] = screen.getAllByText('OK');
    expect(document.activeElement).toBe(firstOk);
    rerender(<Page second />);
    // What the layers' watch on the window makes of the new box has arrived.
    await settled();
    const secondOk = screen.getAllByText('OK')[1];
    expect(document.activeElement).toBe(secondOk);
    expect(inert(secondOk)).toBe(false);
    expect(inert(firstOk)).toBe(true);
    expect(inert(screen.getByText('Behind'))).toBe(true);
    tab();
    expect(document.activeElement).toBe(secondOk);
    rerender(<Page second={false} />);
    await settled();
    expect(inert(firstOk)).toBe(false);
    expect(inert(screen.getByText('Behind'))).toBe(true);
    expect(document.activeElement).toBe(firstOk);
  },
);

test('a box below that closes first leaves the newest in charge; once the last closes, the window takes input again', async () => {
  function Page({ first, second }: { first: boolean; second: boolean }) {
    return (
      <div>
        <button type="button">Behind</button>
        <Popup isOpen={first} title="First" onOk={noop} />
        <Popup isOpen={second} title="Second" onOk={noop} />
      </div>
    );
  }
  const { rerender } = render(<Page first second={false} />);
  rerender(<Page first second />);
  await settled();
  const secondOk = screen.getAllByText('OK')[1];
  rerender(<Page first={false} second />);
  await settled();
  expect(screen.getByText('OK')).toBe(secondOk);
  expect(document.activeElement).toBe(secondOk);
  expect(inert(secondOk)).toBe(false);
  expect(inert(screen.getByText('Behind'))).toBe(true);
  rerender(<Page first={false} second={false} />);
  await settled();
  expect(document.querySelector('[inert]')).toBeNull();
});

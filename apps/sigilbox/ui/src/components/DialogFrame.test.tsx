import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, expect, test } from 'vitest';
import { DialogFrame } from './DialogFrame';

let setOpen: (open: boolean) => void = () => {};
let setBusy: (busy: boolean) => void = () => {};

/** A page in #root, as the application mounts it, with a dialog that opens over it. */
function Page() {
  const [open, setOpenState] = useState(false);
  const [busy, setBusyState] = useState(false);
  setOpen = setOpenState;
  setBusy = setBusyState;
  return (
    <>
      <button type="button">Behind</button>
      <DialogFrame
        open={open}
        onOpenChange={setOpenState}
        width={300}
        title="Delete Certificate"
        footer={
          <button type="button" disabled={busy}>
            Add
          </button>
        }
      >
        <button type="button">Inside</button>
      </DialogFrame>
    </>
  );
}

afterEach(() => {
  cleanup();
  document.getElementById('root')?.remove();
});

test('an open dialog holds the keyboard: the page behind is inert and the frame has the focus', async () => {
  const root = document.body.appendChild(Object.assign(document.createElement('div'), { id: 'root' }));
  render(<Page />, { container: root });
  screen.getByRole('button', { name: 'Behind' }).focus();
  act(() => setOpen(true));
  const dialog = await screen.findByRole('dialog');
  expect(root.hasAttribute('inert')).toBe(true);
  expect(root.contains(dialog)).toBe(false);
  // The frame itself, not a control in it: nothing is pressed by a stray Enter.
  await waitFor(() => expect(document.activeElement).toBe(dialog));
  act(() => setOpen(false));
  await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  expect(root.hasAttribute('inert')).toBe(false);
});

test('a control disabled while it has the focus leaves it on the frame, and has it back once enabled', async () => {
  render(<Page />);
  act(() => setOpen(true));
  const dialog = await screen.findByRole('dialog');
  const add = screen.getByRole('button', { name: 'Add' });
  add.focus();
  act(() => setBusy(true));
  await waitFor(() => expect(document.activeElement).toBe(dialog));
  act(() => setBusy(false));
  await waitFor(() => expect(document.activeElement).toBe(add));
});

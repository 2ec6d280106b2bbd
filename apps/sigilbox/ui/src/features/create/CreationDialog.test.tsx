import { useStore } from '@nanostores/react';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { WindowFrame } from '../../components/WindowFrame';
import { creationStatusStore, profileListStateStore, profileListStore } from '../../lib/certificateStore';
import { CertificateKind, CreationStatus } from '../../lib/types';
import { installFakeHost, success, type FakeHost } from '../../test/fakeHost';
import {
  authorNameStore,
  authorPasswordStore,
  certificateKindStore,
  createdProfileStore,
  profileNameStore,
  resetCreateForm,
  setProfileNameInput,
  submitCertificateCreation,
} from './createCertificateStore';
import { BREVANE_FAILURE_TEXT, CREATION_FAILED_TEXT, CreationDialog, failureLines } from './CreationDialog';

const fromService = { message: 'A profile named p already exists', fromService: true };
const ofThePage = { message: 'Failed to generate Brevane certificate', fromService: false };

test.each([
  ['Korvo, the service said why', CertificateKind.Korvo, fromService, [CREATION_FAILED_TEXT, fromService.message]],
  ['Korvo, the command was refused', CertificateKind.Korvo, ofThePage, [CREATION_FAILED_TEXT, ofThePage.message]],
  ['Korvo, no reason known', CertificateKind.Korvo, undefined, [CREATION_FAILED_TEXT]],
  ['Brevane, the service said why', CertificateKind.Brevane, fromService, [CREATION_FAILED_TEXT, fromService.message]],
  ['Brevane, no answer from the service', CertificateKind.Brevane, ofThePage, [BREVANE_FAILURE_TEXT]],
  ['Brevane, no reason known', CertificateKind.Brevane, undefined, [BREVANE_FAILURE_TEXT]],
])('%s', (_, kind, failure, lines) => expect(failureLines(kind, failure)).toEqual(lines));

let create: () => void = () => {};

function Wizard({ kind = CertificateKind.Korvo }: { kind?: CertificateKind }) {
  const [open, setOpen] = useState(false);
  const [run, setRun] = useState(0);
  create = () => {
    setRun((r) => r + 1);
    creationStatusStore.set(CreationStatus.Ongoing);
    setOpen(true);
  };
  return (
    <CreationDialog
      certType={kind}
      profileName="p"
      run={run}
      isOpen={open}
      onChangeOpenState={setOpen}
      onFinished={() => {}}
    />
  );
}

describe('every Create opens on its waiting view', () => {
  beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    installFakeHost();
  });
  afterEach(cleanup);

  test.each([
    ['success', CreationStatus.Success, 'The new certificate profile has been successfully created'],
    ['failure', CreationStatus.Failed, CREATION_FAILED_TEXT],
  ])('after a %s dismissed with Escape', async (_, end, resultText) => {
    render(<Wizard />);
    act(() => create());
    act(() => creationStatusStore.set(end));
    await screen.findByText(resultText);
    fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });
    await waitFor(() => expect(screen.queryByText(resultText)).toBeNull());
    act(() => create());
    await screen.findByText('Creating an author certificate');
    expect(screen.queryByText(resultText)).toBeNull();
    expect(screen.queryByRole('button', { name: 'OK' })).toBeNull();
  });
});

describe('a success shown is announced to "main", however the dialog is closed', () => {
  let fake: FakeHost;
  const marks = () => fake.emitted.filter((e) => e.event === 'CHANGE_MARKED_PROFILE_ID').map((e) => e.payload);
  const markNew = { shouldRevert: false, createdProfileName: 'p' };

  beforeEach(() => {
    fake = installFakeHost();
    resetCreateForm();
  });
  afterEach(cleanup);

  async function succeeded(kind: CertificateKind, text: RegExp) {
    render(<Wizard kind={kind} />);
    act(() => create());
    act(() => {
      creationStatusStore.set(CreationStatus.Success);
      createdProfileStore.set({ name: 'p', kind });
    });
    await screen.findByText(text);
  }

  test('Brevane: the new profile is active as soon as the text says so', async () => {
    await succeeded(CertificateKind.Brevane, /is now set as the active profile/);
    await waitFor(() => expect(marks()).toEqual([markNew]));
  });

  test('Korvo, box ticked: Escape tells "main" as OK would, and the window stays', async () => {
    await succeeded(CertificateKind.Korvo, /successfully created/);
    expect(marks()).toEqual([]);
    fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });
    await waitFor(() => expect(screen.queryByText(/successfully created/)).toBeNull());
    expect(marks()).toEqual([markNew]);
  });
});

/** The wizard's Create: a real submission, the dialog named after the profile as typed. */
function SubmittingWizard() {
  const [open, setOpen] = useState(false);
  const [run, setRun] = useState(0);
  const name = useStore(profileNameStore);
  create = () => {
    setRun((r) => r + 1);
    creationStatusStore.set(CreationStatus.Ongoing);
    void submitCertificateCreation();
    setOpen(true);
  };
  return (
    <CreationDialog
      certType={CertificateKind.Brevane}
      profileName={name ?? ''}
      run={run}
      isOpen={open}
      onChangeOpenState={setOpen}
      onFinished={() => {}}
    />
  );
}

test('a second Brevane success in the same window makes the second profile active, never the first again', async () => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  const fake = installFakeHost({
    generate_brevane_cert: () => success({ certificateLocation: '/c', pwdLocation: '/p' }),
    add_profile: () => success(),
  });
  // The host takes a moment to hand "main" the created profile, as a real one does.
  const emitTo = fake.emitTo;
  fake.emitTo = async (label, event, payload) => {
    await emitTo(label, event, payload);
    if (event === 'CERTIFICATE_CREATED') await new Promise((r) => setTimeout(r, 50));
  };
  const marks = () => fake.emitted.filter((e) => e.event === 'CHANGE_MARKED_PROFILE_ID').map((e) => e.payload);
  resetCreateForm();
  profileListStore.set([]);
  profileListStateStore.set('loaded');
  certificateKindStore.set(CertificateKind.Brevane);
  authorNameStore.set('Dev');
  authorPasswordStore.set('Abcd1234');
  render(<SubmittingWizard />);

  setProfileNameInput('first');
  act(() => create());
  await screen.findByText(/"first" has been created successfully and is now set as the active profile/);
  await waitFor(() => expect(marks()).toEqual([{ shouldRevert: false, createdProfileName: 'first' }]));
  fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });
  await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  const second = marks().length;

  setProfileNameInput('second');
  act(() => create());
  await screen.findByText(/"second" has been created successfully and is now set as the active profile/);
  await waitFor(() => expect(marks().length).toBeGreaterThan(second));
  expect(marks().slice(second)).toEqual([{ shouldRevert: false, createdProfileName: 'second' }]);
  cleanup();
});

test('while the creation runs the window keeps its title bar: its close takes presses and Tab, the page behind none', async () => {
  const fake = installFakeHost();
  const close = vi.fn(async () => {});
  const current = fake.currentWindow();
  fake.currentWindow = () => ({ ...current, close });
  const root = document.body.appendChild(Object.assign(document.createElement('div'), { id: 'root' }));
  render(
    <WindowFrame title="Create a new Certificate">
      <button type="button">Create</button>
      <Wizard />
    </WindowFrame>,
    { container: root },
  );
  act(() => create());
  const dialog = await screen.findByRole('dialog');
  await waitFor(() => expect(document.activeElement).toBe(dialog));
  const closeButton = screen.getByRole('button', { name: 'Close', hidden: true });
  expect(closeButton.closest('[inert]')).toBeNull();
  expect(screen.getByRole('button', { name: 'Create', hidden: true }).closest('[inert]')).not.toBeNull();
  // The waiting view has no control: Tab goes round the title bar's buttons, each
  // showing its ring (which the engine leaves off a control focused by a script
  // unless asked, when a pointer press opened the dialog).
  const focus = vi.spyOn(HTMLElement.prototype, 'focus');
  for (const [key, name] of [
    [{ key: 'Tab' }, 'Minimise'],
    [{ key: 'Tab', shiftKey: true }, 'Close'],
    [{ key: 'Tab' }, 'Minimise'],
    // Shift+Tab as the X server may give it.
    [{ key: 'Unidentified', code: 'Tab', shiftKey: true }, 'Close'],
  ] as const) {
    focus.mockClear();
    fireEvent.keyDown(document.activeElement ?? document.body, key);
    expect(document.activeElement).toBe(screen.getByRole('button', { name, hidden: true }));
    expect(focus.mock.calls).toEqual([[{ focusVisible: true }]]);
  }
  focus.mockRestore();
  fireEvent.click(closeButton);
  expect(close).toHaveBeenCalledTimes(1);
  cleanup();
  root.remove();
});

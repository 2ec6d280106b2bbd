import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { certificateService } from '../../lib/certificateService';
import {
  handleCertificateCreated,
  isLoadingStore,
  profileListStore,
  selectedProfileIdStore,
} from '../../lib/certificateStore';
import { installFakeHost, success, type FakeHost } from '../../test/fakeHost';
import { showTwoProfiles } from '../../test/profiles';
import { MainWindowPage } from './MainWindowPage';

let fake: FakeHost;

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  fake = installFakeHost({ get_selected_profile_certificate_infos: () => success(), enlarge_window: () => undefined });
  showTwoProfiles();
});
afterEach(() => {
  cleanup();
  document.getElementById('root')?.remove();
});

/** The page in #root, as the application mounts it. */
async function page(): Promise<void> {
  const root = document.body.appendChild(Object.assign(document.createElement('div'), { id: 'root' }));
  render(<MainWindowPage />, { container: root });
  await screen.findByRole('row', { name: profileListStore.get()[0].name });
}

const creationWindow = (event: 'cert-window-opened' | 'cert-window-closed') => act(() => fake.fire(event));

test('while the creation window is open the page behind the cover takes no keys, and has its focus back after', async () => {
  await page();
  const badge = screen.getByRole('button', { name: 'Set b as the active profile' });
  badge.focus();
  creationWindow('cert-window-opened');
  for (const control of [badge, screen.getByRole('button', { name: 'Close' }), screen.getByRole('row', { name: 'a' })]) {
    expect(control.closest('[inert]')).not.toBeNull();
  }
  expect(screen.getByTestId('dim-overlay').closest('[inert]')).toBeNull();
  expect(document.activeElement).toBe(document.body);
  creationWindow('cert-window-closed');
  expect(document.querySelector('[inert]')).toBeNull();
  expect(document.activeElement).toBe(badge);
});

test.each([
  ['the header button that opened it', 'Create a new Certificate'],
  ['a badge', 'Set b as the active profile'],
  ['a Delete button', 'Delete a'],
])('the focus comes back to %s when the list was drawn anew meanwhile', async (_, name) => {
  await page();
  const before = screen.getByRole('button', { name });
  before.focus();
  creationWindow('cert-window-opened');
  // A created profile arrives; the list view is drawn anew after its loading view.
  act(() => isLoadingStore.set(true));
  act(() => handleCertificateCreated({ profileName: 'c' }));
  await screen.findByRole('row', { name: 'c' });
  creationWindow('cert-window-closed');
  const after = screen.getByRole('button', { name });
  expect(after).not.toBe(before);
  await waitFor(() => expect(document.activeElement).toBe(after));
});

test('when the control that had the focus is gone, the highlighted row has it', async () => {
  await page();
  screen.getByRole('button', { name: 'Add a distribution Key file' }).focus();
  creationWindow('cert-window-opened');
  // The profile got its second key meanwhile: its panel shows the key instead of the button.
  act(() => {
    const [a, b] = profileListStore.get();
    profileListStore.set([{ ...a, distributorKey2: { ...a.distributorKey } }, b]);
  });
  creationWindow('cert-window-closed');
  expect(screen.queryByRole('button', { name: 'Add a distribution Key file' })).toBeNull();
  expect(document.activeElement).toBe(screen.getByRole('row', { name: 'a' }));
});

/** Presses a button from the keyboard: it has the focus, and Enter clicks it. */
function press(control: HTMLElement): void {
  control.focus();
  fireEvent.click(control, { detail: 0 });
}

/** What the user did on profile b after a dialog of profile a had been opened and cancelled. */
const onProfileB: [string, boolean, () => Promise<void>, string][] = [
  [
    'its second key is deleted',
    true,
    async () => {
      press(screen.getByRole('button', { name: 'More actions for the distribution key2' }));
      press(await screen.findByRole('menuitem', { name: 'Delete' }));
      await screen.findByRole('dialog');
      press(screen.getByRole('button', { name: 'Delete' }));
    },
    // Drawn where the key was.
    'Add a distribution Key file',
  ],
  [
    'a second key file is added',
    false,
    async () => {
      fake.openFile = async () => '/keys/second.p12';
      press(screen.getByRole('button', { name: 'Add a distribution Key file' }));
      await screen.findByRole('dialog');
      press(screen.getByRole('button', { name: 'Browse' }));
      await waitFor(() => expect(screen.getByLabelText('File Location')).toHaveProperty('value', '/keys/second.p12'));
      fireEvent.input(screen.getByLabelText('Password'), { target: { value: 'secret' } });
      press(screen.getByRole('button', { name: 'Add' }));
    },
    // The nearest control of the panel that held the button.
    'More actions for the distribution key2',
  ],
];

test.each(onProfileB)(
  'when %s, the focus stays in its panel, never on the profile an earlier dialog was opened from',
  async (_, twoKeys, change, expected) => {
    fake.answers.delete_distribution_key_file2 = () => success();
    fake.answers.add_distribution_key_file = () => success({ certificateInfo: { commonName: 'second' } });
    const b = profileListStore.get()[1];
    if (twoKeys) b.distributorKey2 = { ...b.distributorKey };
    await page();
    press(screen.getByRole('button', { name: 'Delete a' }));
    const dialog = await screen.findByRole('dialog');
    fireEvent.keyDown(dialog, { key: 'Escape' });
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Delete a' })));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    press(screen.getByRole('row', { name: 'b' }));
    await change();
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    const panel = screen.getByTestId('panel-Distribution Key file2');
    await waitFor(() => expect(document.activeElement).toBe(within(panel).getByRole('button', { name: expected })));
  },
);

/** The list with these profiles, the first one active. */
function showProfiles(names: string[]): void {
  const list = names.map((n, i) => certificateService.createCertificateProfile(n, i));
  certificateService.certificateData = { profiles: list, selectedProfile: 'profile-1' };
  profileListStore.set(list);
  selectedProfileIdStore.set('profile-1');
}

const FOUR = ['alpha', 'beta', 'gamma', 'delta'];

test.each([
  ['a middle row', FOUR, 'gamma', { row: 'delta' }],
  ['the last row', FOUR, 'delta', { row: 'gamma' }],
  ['the first row', FOUR, 'alpha', { row: 'beta' }],
  // No row is left: the control before the table.
  ['the only row', ['alpha'], 'alpha', { button: 'Issue Report' }],
])('once %s is deleted from the keyboard, what took its place has the focus', async (_, names, name, expected) => {
  // The service answers once the dialog has gone, as it does.
  let answer: () => void = () => {};
  fake.answers.delete_profile = ({ profileName }) => {
    const reply = success({ wasActive: profileName === names[0], newActiveProfile: names.find((n) => n !== profileName) });
    return new Promise((resolve) => (answer = () => resolve(reply)));
  };
  fake.answers.shrink_window = () => undefined;
  showProfiles(names);
  await page();
  press(screen.getByRole('button', { name: `Delete ${name}` }));
  await screen.findByRole('dialog');
  press(screen.getByRole('button', { name: 'Delete' }));
  await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  act(() => answer());
  await waitFor(() => expect(screen.queryByRole('row', { name })).toBeNull());
  const place =
    'row' in expected ? screen.getByRole('row', { name: expected.row }) : screen.getByRole('button', { name: expected.button });
  await waitFor(() => expect(document.activeElement).toBe(place));
});

import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { profileListStateStore, profileListStore, selectedProfileIdStore } from '../../lib/certificateStore';
import { installFakeHost, success, type Answer } from '../../test/fakeHost';
import { authorNameStore, authorPasswordConfirmStore, authorPasswordStore, resetCreateForm } from './createCertificateStore';
import { CreateCertificateWizard } from './CreateCertificateWizard';

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  resetCreateForm();
  profileListStore.set([]);
  profileListStateStore.set('loaded');
  selectedProfileIdStore.set(undefined);
});
afterEach(cleanup);

const button = (name: string) => screen.getByRole('button', { name });

/** Presses a button from the keyboard: it has the focus, and Enter clicks it. */
function press(name: string): void {
  const b = button(name);
  b.focus();
  fireEvent.click(b, { detail: 0 });
}

/** Step 1 filled from the page: a name typed and the Korvo tile chosen. */
function profileInformation(): void {
  fireEvent.change(screen.getByPlaceholderText('Enter certificate profile name'), { target: { value: 'new one' } });
  fireEvent.click(button('Korvo'));
}

function authorDetails(): void {
  act(() => {
    authorNameStore.set('Dev');
    authorPasswordStore.set('Abcd1234');
    authorPasswordConfirmStore.set('Abcd1234');
  });
}

test('each new step takes the focus on its first control, wherever the step was moved from', () => {
  installFakeHost();
  render(<CreateCertificateWizard onCompleted={() => {}} />);
  profileInformation();
  press('Next');
  // Next is disabled on the incomplete author step; the focus is not left on it.
  expect(button('Next').hasAttribute('disabled')).toBe(true);
  expect(document.activeElement).toBe(button('Create a new author key file'));
  press('Previous');
  expect(document.activeElement).toBe(screen.getByPlaceholderText('Enter certificate profile name'));
  press('Next');
  authorDetails();
  press('Next');
  expect(document.activeElement).toBe(button('Create a new distributor key file'));
});

test('Create, disabled while its submission runs, has the focus again once the submission ends', async () => {
  let release: (reply: unknown) => void = () => {};
  installFakeHost({
    select_korvo_distributor: () => new Promise((r) => (release = r)),
    generate_korvo_cert: () => success({ certificateLocation: '/a', pwdLocation: '/ap' }),
    add_profile: () => success(),
  });
  render(<CreateCertificateWizard onCompleted={() => {}} />);
  profileInformation();
  press('Next');
  authorDetails();
  press('Next');
  press('Create');
  const dialog = await screen.findByRole('dialog');
  await waitFor(() => expect(document.activeElement).toBe(dialog));
  // Escape leaves the creation running behind the dialog, and Create disabled.
  fireEvent.keyDown(dialog, { key: 'Escape' });
  await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  expect(button('Create').hasAttribute('disabled')).toBe(true);
  await waitFor(() => expect(document.activeElement).toBe(button('Previous')));
  await act(async () => release(success({ certificateLocation: '/d', pwdLocation: '/dp' })));
  await waitFor(() => expect(document.activeElement).toBe(button('Create')));
});

const FILE = '/home/u/duids.txt';

/** The wizard on its Brevane distributor step, passwords typed, with `readFile` answering the file's reading. */
function brevaneDistributorStep(readFile: Answer) {
  const fake = installFakeHost({
    get_duid_list: () => success({ duidList: ['S1'] }),
    read_duid_list_file: readFile,
    generate_brevane_cert: () => success({ certificateLocation: '/c', pwdLocation: '/p' }),
    add_profile: () => success(),
  });
  fake.openFile = async () => FILE;
  render(<CreateCertificateWizard onCompleted={() => {}} />);
  fireEvent.change(screen.getByPlaceholderText('Enter certificate profile name'), { target: { value: 'dev' } });
  fireEvent.click(button('Brevane'));
  fireEvent.click(button('Next'));
  authorDetails();
  fireEvent.click(button('Next'));
  fireEvent.change(screen.getByLabelText('Distributor password'), { target: { value: 'Dist1234' } });
  fireEvent.change(screen.getByLabelText('Confirm distributor password'), { target: { value: 'Dist1234' } });
  return fake;
}

test('a chosen list file completes the step, and its DUIDs are what the distributor request carries', async () => {
  const fake = brevaneDistributorStep(() => ['D1', 'D2', 'D3']);
  expect(button('Create').hasAttribute('disabled')).toBe(true);
  fireEvent.click(button('Browse'));
  await waitFor(() => expect(button('Create').hasAttribute('disabled')).toBe(false));
  expect(fake.calls.find((c) => c.command === 'read_duid_list_file')?.args).toEqual({ path: FILE });
  fireEvent.click(button('Create'));
  await waitFor(() => expect(fake.calls.some((c) => c.command === 'add_profile')).toBe(true));
  const distributor = fake.calls.find((c) => c.command === 'generate_brevane_cert' && c.args.certificateType === 'distributor');
  expect(distributor?.args.duidList).toEqual(['D1', 'D2', 'D3']);
});

test.each<[string, Answer, string]>([
  ['refused by the native side', () => Promise.reject('The DUID list file holds no DUID'), 'The DUID list file holds no DUID'],
  ['answered with no list', () => null, 'The DUID list file could not be read'],
  ['answered with an empty list', () => [], 'The DUID list file could not be read'],
])('a file %s shows why under the field and leaves Create disabled', async (_, readFile, line) => {
  const fake = brevaneDistributorStep(readFile);
  fireEvent.click(button('Browse'));
  await screen.findByText(line);
  expect(button('Create').hasAttribute('disabled')).toBe(true);
  fireEvent.click(button('Create'));
  expect(fake.calls.some((c) => c.command === 'generate_brevane_cert')).toBe(false);
});

import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { profileListStateStore, profileListStore, selectedProfileIdStore } from '../../lib/certificateStore';
import { installFakeHost, success } from '../../test/fakeHost';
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

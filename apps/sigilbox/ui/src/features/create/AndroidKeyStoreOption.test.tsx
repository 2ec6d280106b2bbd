import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { useFocusKeeper } from '../../components/focusKeeper';
import { installFakeHost, refusal } from '../../test/fakeHost';
import { AndroidKeyStoreOption } from './AndroidKeyStoreOption';
import { androidKeyStoreFileStore, resetCreateForm } from './createCertificateStore';

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  resetCreateForm();
});
afterEach(cleanup);

function Option() {
  useFocusKeeper();
  return <AndroidKeyStoreOption />;
}

test.each([
  ['clicks the password field and types', true],
  ['types on in the password field', false],
])('once "Import file" was refused and the user %s, the focus stays with the typing', async (_, click) => {
  installFakeHost({ validate_distribution_key_file: () => refusal('Keystore was tampered with, or password was incorrect') });
  androidKeyStoreFileStore.set('/keys/android.jks');
  render(<Option />);
  fireEvent.click(screen.getByRole('checkbox'));
  const field = screen.getByLabelText('Key file password');
  fireEvent.input(field, { target: { value: 'wrong' } });
  const importFile = screen.getByRole('button', { name: 'Import file' });
  importFile.focus();
  fireEvent.click(importFile, { detail: 0 });
  await screen.findByText('The password is incorrect. Please check your password and try again.');
  expect(importFile.hasAttribute('disabled')).toBe(true);
  if (click) {
    fireEvent.pointerDown(field);
    field.focus();
  }
  fireEvent.input(field, { target: { value: 'wrong1' } });
  await waitFor(() => expect(importFile.hasAttribute('disabled')).toBe(false));
  fireEvent.input(field, { target: { value: 'wrong12' } });
  await waitFor(() => expect(field).toHaveProperty('value', 'wrong12'));
  expect(document.activeElement).toBe(field);
});

import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { tabbables } from '../components/focus';
import { CreateCertificateWizard } from '../features/create/CreateCertificateWizard';
import {
  authorKeyFileStore,
  authorKeyPasswordStore,
  authorTabStore,
  distributorKeyFileStore,
  distributorTabStore,
  resetCreateForm,
  setProfileNameInput,
  certificateKindStore,
} from '../features/create/createCertificateStore';
import { MainWindowPage } from '../features/main/MainWindowPage';
import { profileListStateStore, profileListStore } from '../lib/certificateStore';
import { CertificateKind } from '../lib/types';
import { installFakeHost, success } from '../test/fakeHost';
import { showTwoProfiles } from '../test/profiles';

/** The sheet's top-level blocks in order: what stands before each brace, and what is inside it. */
function topLevelBlocks(css: string): { prelude: string; body: string }[] {
  const text = css.replace(/\/\*[\s\S]*?\*\//g, '').replace(/@import[^;]*;/g, '');
  const blocks: { prelude: string; body: string }[] = [];
  let depth = 0;
  let start = 0;
  let open = 0;
  for (let i = 0; i < text.length; i++) {
    if (text[i] === '{' && depth++ === 0) open = i;
    else if (text[i] === '}' && --depth === 0) {
      blocks.push({ prelude: text.slice(start, open).trim(), body: text.slice(open + 1, i) });
      start = i + 1;
    }
  }
  return blocks;
}

test('the focus ring stands outside the layers and after every other outline, so nothing takes it away', () => {
  const blocks = topLevelBlocks(readFileSync(resolve(import.meta.dirname, 'index.css'), 'utf8'));
  const ring = blocks.findIndex((b) => b.prelude === ':focus-visible');
  expect(ring).toBeGreaterThanOrEqual(0);
  expect(blocks[ring].body).toMatch(/outline:\s*2px solid var\(--color-accent\)/);
  const otherOutlines = blocks
    .map((b, i) => ({ ...b, i }))
    .filter((b) => !b.prelude.includes(':focus-visible') && /(^|[;{\s])outline(-[a-z]+)?\s*:/.test(b.body));
  expect(otherOutlines.filter((b) => b.i > ring).map((b) => b.prelude)).toEqual([]);
});

// ---- no control that takes the focus is translucent: its ring would be as faint ----

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  document.getElementById('root')?.remove();
});

/** The controls Tab reaches that are drawn translucent, by their names. */
function translucentControls(): string[] {
  return tabbables(document.body)
    .filter((el) => el.closest('[class*="opacity-"]') !== null)
    .map((el) => el.getAttribute('aria-label') ?? el.textContent ?? el.tagName);
}

test('the wizard: every step, with chosen files shown dimmed', async () => {
  installFakeHost({ validate_distribution_key_file: () => success() });
  resetCreateForm();
  profileListStore.set([]);
  profileListStateStore.set('loaded');
  certificateKindStore.set(CertificateKind.Korvo);
  setProfileNameInput('new one');
  authorTabStore.set(2);
  distributorTabStore.set(2);
  render(<CreateCertificateWizard onCompleted={() => {}} />);
  expect(translucentControls()).toEqual([]);
  fireEvent.click(screen.getByRole('button', { name: 'Next' }));
  act(() => {
    authorKeyFileStore.set('/keys/author.p12');
    authorKeyPasswordStore.set('pw');
  });
  expect(translucentControls()).toEqual([]);
  await waitFor(() => expect(screen.getByRole('button', { name: 'Next' }).hasAttribute('disabled')).toBe(false));
  fireEvent.click(screen.getByRole('button', { name: 'Next' }));
  act(() => distributorKeyFileStore.set('/keys/distributor.p12'));
  expect(translucentControls()).toEqual([]);
});

test('the main window and its add-key dialog, with a chosen file shown dimmed', async () => {
  const fake = installFakeHost({ get_selected_profile_certificate_infos: () => success() });
  fake.openFile = async () => '/keys/second.p12';
  showTwoProfiles();
  const root = document.body.appendChild(Object.assign(document.createElement('div'), { id: 'root' }));
  render(<MainWindowPage />, { container: root });
  fireEvent.click(await screen.findByRole('button', { name: 'Add a distribution Key file' }));
  fireEvent.click(await screen.findByRole('button', { name: 'Browse' }));
  await waitFor(() => expect(screen.getByLabelText('File Location')).toHaveProperty('value', '/keys/second.p12'));
  expect(translucentControls()).toEqual([]);
});

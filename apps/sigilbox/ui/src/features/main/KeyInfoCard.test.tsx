import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, expect, test } from 'vitest';
import type { KeyDetails } from '../../lib/types';
import { KeyInfoCard } from './KeyInfoCard';

afterEach(cleanup);

const LONG_PATH = `/home/dev/${'nested-folder/'.repeat(16)}a-distribution-key-file-with-a-long-name.p12`;

test('a long key file location is shown whole, its file name included: nothing clamps or cuts a line', () => {
  const key: KeyDetails = {
    id: 'k',
    filename: 'k.p12',
    verifiedBy: 'Korvo Distributor CA',
    identity: '',
    country: '',
    state: '',
    city: '',
    organization: '',
    department: '',
    expiresOn: '2030-12-31',
    keyFileLocation: LONG_PATH,
  };
  render(<KeyInfoCard keyFileInfo={key} />);
  const line = screen.getByText(`Key file location : ${LONG_PATH}`);
  const card = line.parentElement!;
  expect(card.textContent).toContain('Identity : N/A');
  for (const el of [card, ...card.querySelectorAll('*')]) {
    expect(el.className).not.toMatch(/line-clamp|truncate|ellipsis|overflow-hidden|max-h-/);
    expect(el.getAttribute('style') ?? '').not.toMatch(/clamp|ellipsis|overflow|max-height/);
  }
});

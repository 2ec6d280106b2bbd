import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { certificateService } from '../../lib/certificateService';
import { profileListStore, selectedProfileIdStore } from '../../lib/certificateStore';
import { installFakeHost } from '../../test/fakeHost';
import { ProfileTable } from './ProfileTable';

beforeEach(() => {
  installFakeHost();
  profileListStore.set(['a', 'b'].map((n, i) => certificateService.createCertificateProfile(n, i)));
  selectedProfileIdStore.set('profile-1');
});
afterEach(cleanup);

test.each([
  ['an inactive profile: it becomes active', 'b', 'profile-2'],
  ['the active profile: it stays active', 'a', undefined],
])('a press anywhere in the Select cell is the badge press, then the row choice: %s', (_, name, marked) => {
  const onMarkToggle = vi.fn();
  const onRowSelect = vi.fn();
  render(<ProfileTable onRowSelect={onRowSelect} onMarkToggle={onMarkToggle} />);
  const cell = screen.getByRole('row', { name }).querySelector('[role="cell"]')!;
  const drawn = [...cell.querySelectorAll('*')];
  expect(drawn.length).toBeGreaterThan(0);
  for (const part of drawn) {
    onMarkToggle.mockClear();
    onRowSelect.mockClear();
    fireEvent.click(part);
    expect(onMarkToggle.mock.calls).toEqual([[marked]]);
    expect(onRowSelect).toHaveBeenLastCalledWith(name === 'a' ? 'profile-1' : 'profile-2');
  }
});

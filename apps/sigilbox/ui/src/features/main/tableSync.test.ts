import { expect, test } from 'vitest';
import { initialSync, synchronise, type TableSync } from './tableSync';

const ids = ['profile-1', 'profile-2', 'profile-3'];

test.each<[string, TableSync, string | undefined, string[], TableSync, boolean]>([
  ['first run selects the active profile', initialSync('profile-2'), 'profile-2', ids,
    { highlighted: 'profile-2', lastActive: 'profile-2', firstRun: false }, true],
  ['nothing changed', { highlighted: 'profile-3', lastActive: 'profile-2', firstRun: false }, 'profile-2', ids,
    { highlighted: 'profile-3', lastActive: 'profile-2', firstRun: false }, false],
  ['the active profile changed', { highlighted: 'profile-3', lastActive: 'profile-2', firstRun: false }, 'profile-1', ids,
    { highlighted: 'profile-1', lastActive: 'profile-1', firstRun: false }, true],
  ['changed to the highlighted row', { highlighted: 'profile-1', lastActive: 'profile-2', firstRun: false }, 'profile-1', ids,
    { highlighted: 'profile-1', lastActive: 'profile-1', firstRun: false }, false],
  ['the highlighted row was deleted', { highlighted: 'profile-3', lastActive: 'profile-2', firstRun: false }, 'profile-2', ['profile-1', 'profile-2'],
    { highlighted: 'profile-2', lastActive: 'profile-2', firstRun: false }, true],
  ['the active one was deleted, none named', { highlighted: 'profile-2', lastActive: 'profile-2', firstRun: false }, undefined, ['profile-1'],
    { highlighted: undefined, lastActive: undefined, firstRun: false }, true],
])('%s', (_, state, active, listed, next, select) =>
  expect(synchronise(state, active, listed)).toEqual({ state: next, select }),
);

import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, test } from 'vitest';
import { windowResizedEvent } from '../lib/host';
import { installFakeHost, type FakeHost } from '../test/fakeHost';
import { TitleBar } from './TitleBar';

// The window as the window manager holds it: a toggle takes effect only when the
// manager gets round to it, after the page's next query has been answered.
let maximised = false;
let pendingToggle = false;
let fake: FakeHost;

function windowManagerActs(state = !maximised) {
  maximised = state;
  pendingToggle = false;
  act(() => fake.fire(windowResizedEvent, { width: 1, height: 1 }));
}

beforeEach(() => {
  maximised = false;
  pendingToggle = false;
  fake = installFakeHost();
  fake.currentWindow = () => ({
    label: 'test',
    isMaximized: async () => maximised,
    minimize: async () => {},
    toggleMaximize: async () => {
      pendingToggle = true;
    },
    close: async () => {},
  });
});
afterEach(cleanup);

const glyph = async (label: 'Maximise' | 'Restore') => screen.findByRole('button', { name: label });

test('the maximise glyph follows the window, also after the window manager maximised it', async () => {
  render(<TitleBar title="Sigilbox" />);
  await glyph('Maximise');
  // A double click on the drag area: the window manager maximises, nothing re-renders the bar.
  windowManagerActs(true);
  await glyph('Restore');
  // The button restores: the glyph changes at once, and the query after that render
  // is answered while the window is still maximised.
  fireEvent.click(await glyph('Restore'));
  await glyph('Maximise');
  expect(pendingToggle).toBe(true);
  windowManagerActs();
  await glyph('Maximise');
  await act(async () => {});
  expect(screen.queryByRole('button', { name: 'Restore' })).toBeNull();
});

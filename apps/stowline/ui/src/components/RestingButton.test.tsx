import { cleanup, render } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, expect, test } from 'vitest';
import { installStyles } from '../test/styles';
import { RestingButton } from './RestingButton';

let removeStyles: () => void;
beforeAll(() => {
  removeStyles = installStyles();
});
afterAll(() => removeStyles());
afterEach(cleanup);

// A resting button keeps the focus, yet the pointer sees it as the disabled one it stands for.
test.each([
  'tab-add-button',
  'activation-toggle',
  'btn-icon btn-action',
  'btn-icon btn-action btn-danger',
  'btn-install',
  'btn-uninstall',
  'btn btn-primary',
  'btn btn-secondary',
  'sdk-install-button',
  'sdk-install-button uninstall',
  'update-button enabled',
])('a resting %s looks as a disabled one', (className) => {
  const { getAllByRole } = render(
    <>
      <button type="button" className={className} disabled />
      <RestingButton className={className} resting />
    </>,
  );
  const [disabled, resting] = getAllByRole('button').map((b) => getComputedStyle(b));
  for (const property of ['opacity', 'cursor', 'background-color'])
    expect(resting!.getPropertyValue(property), property).toBe(disabled!.getPropertyValue(property));
});

import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, expect, test } from 'vitest';
import { BrowseField } from './BrowseField';

afterEach(cleanup);

test.each([
  ['empty', undefined],
  ['with a path', '/keys/author.p12'],
])('the path field is read-only, not disabled: %s', (_, path) => {
  render(<BrowseField label="File Location" placeholder="Select..." path={path} onBrowse={() => {}} />);
  const field = screen.getByLabelText('File Location') as HTMLInputElement;
  expect(field.readOnly).toBe(true);
  expect(field.disabled).toBe(false);
  field.focus();
  expect(document.activeElement).toBe(field);
  expect(field.value).toBe(path ?? '');
});

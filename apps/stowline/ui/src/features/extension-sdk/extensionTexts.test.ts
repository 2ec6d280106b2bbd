import { expect, test } from 'vitest';
import { NOTICE_CHARS, noticeText } from './extensionTexts';

const LONG = 'my-very-long-extension-name-that-goes-on-and-on-without-any-blank-name';
const SPACED = 'My Very Long Extension Name That Goes On And On With Blanks In It Too';

test.each([
  ['a short message stays whole', 'Extension SDK tv activated', 'tv', 'Extension SDK tv activated'],
  ['a long name without blanks', `Extension SDK ${LONG} activated`, LONG, 'Extension SDK my-very-long-extensi…hout-any-blank-name activated'],
  ['the same name deactivated', `Extension SDK ${LONG} deactivated`, LONG, 'Extension SDK my-very-long-extens…out-any-blank-name deactivated'],
  ['a long name with blanks', `Extension SDK ${SPACED} removed`, SPACED, 'Extension SDK My Very Long Extensio…ith Blanks In It Too removed'],
  ['a cut next to a blank leaves none beside it', `Extension SDK ${'ab '.repeat(20)}added`, 'ab '.repeat(20).trim(), 'Extension SDK ab ab ab ab ab ab ab a…ab ab ab ab ab ab ab added'],
  ['a long message without the name', `Failed to toggle extension SDK activation: ${'x'.repeat(80)} (HTTP 500)`, 'other', 'Failed to toggle extension SDK a…xxxxxxxxxxxxxxxxxxxx (HTTP 500)'],
  ['no name given', `Package ${LONG} installed`, '', 'Package my-very-long-extension-n…ithout-any-blank-name installed'],
])('%s', (_, message, name, shown) => {
  expect(noticeText(message, name)).toBe(shown);
});

test('a long message around the name is cut down to the limit too, keeping its end', () => {
  const message = `Could not remove ${LONG}: the service answered ${'with a long reason '.repeat(4)}and stopped`;
  const shown = noticeText(message, LONG);
  expect([...shown].length).toBeLessThanOrEqual(NOTICE_CHARS);
  expect(shown.startsWith('Could not remove my-')).toBe(true);
  expect(shown.endsWith('and stopped')).toBe(true);
});

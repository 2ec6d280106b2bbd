import { expect, test } from 'vitest';
import { letters, lineCount } from '../../test/noticeLayout';
import { noticeText } from './extensionTexts';

// Two lines of 40 units of the fake layout hold it.
const fits = (text: string) => lineCount(text, 40) <= 2;

const LONG = 'my-very-long-extension-name-that-goes-on-and-on-without-any-blank-name';
const SPACED = 'My Very Long Extension Name That Goes On And On With Blanks In It Too';
const WIDE = 'WM'.repeat(40);
const NARROW = 'il'.repeat(40);

test.each([
  ['a short message stays whole', 'Extension SDK tv activated', 'tv', 'Extension SDK tv activated'],
  // Wide capitals keep fewer letters than narrow ones: just what fits, the outcome whole.
  ['a name in wide capitals', `Extension SDK ${WIDE} deactivated`, WIDE, 'Extension SDK WMWMWMW…WMWMWM deactivated'],
  ['a name in narrow letters', `Extension SDK ${NARROW} deactivated`, NARROW, 'Extension SDK ililililililil…lilililililil deactivated'],
  ['a long name without blanks', `Extension SDK ${LONG} activated`, LONG, 'Extension SDK my-very-long-ex…any-blank-name activated'],
  ['a long name with blanks', `Extension SDK ${SPACED} removed`, SPACED, 'Extension SDK My Very Long Extension Name…d On With Blanks In It Too removed'],
  ['a cut next to a blank leaves none beside it', `Extension SDK ${'ab '.repeat(30)}added`, 'ab '.repeat(30).trim(), 'Extension SDK ab ab ab ab ab ab ab ab ab ab a…ab ab ab ab ab ab ab ab ab ab added'],
  ['a long message without the name', `Failed to toggle extension SDK activation: ${'x'.repeat(80)} (HTTP 500)`, 'other', 'Failed to toggle extension SDK acti…xxxxxxxxxxxxxxxxxxxxxxxx (HTTP 500)'],
  ['no name given', `Package ${LONG} installed`, undefined, 'Package my-very-long-exte…any-blank-name installed'],
])('%s', (_, message, name, shown) => {
  expect(noticeText(message, name, fits)).toBe(shown);
  expect(fits(shown)).toBe(true);
});

// Letters made of several code points: CJK, emoji joined by ZWJ, a base with its combining mark.
test.each([['名前'], ['👩‍💻'], ['e\u0301'], ['🇫🇷']])('a name of %s is cut between letters, never inside one', (letter) => {
  const name = letter.repeat(60);
  const message = `Package ${name} uninstalled`;
  const shown = noticeText(message, name, fits);
  const [head, tail] = shown.slice('Package '.length, -' uninstalled'.length).split('…') as [string, string];
  expect(fits(shown)).toBe(true);
  expect(shown.endsWith(' uninstalled')).toBe(true);
  expect(letters(head)).toEqual(letters(name).slice(0, letters(head).length));
  expect(letters(tail)).toEqual(letters(name).slice(-letters(tail).length));
});

test('a long message around the name is cut in its middle too, keeping its start and its end', () => {
  const message = `Could not remove ${LONG}: the service answered ${'with a long reason '.repeat(4)}and stopped`;
  const shown = noticeText(message, LONG, fits);
  expect(fits(shown)).toBe(true);
  expect(shown.startsWith('Could not remove my-')).toBe(true);
  expect(shown.endsWith('and stopped')).toBe(true);
});

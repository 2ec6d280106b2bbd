// A notice's text as a fake engine lays it out: a wide letter (W, M, CJK, emoji)
// takes two units, any other one; lines break at blanks, and anywhere inside a
// word that is longer than a line, as the notice's style has it.

const segmenter = new Intl.Segmenter(undefined, { granularity: 'grapheme' });
/** The letters of `text` as a reader sees them. */
export const letters = (text: string) => Array.from(segmenter.segment(text), (s) => s.segment);

const unit = (letter: string) => (/[WM\p{Script=Han}\p{Extended_Pictographic}]/u.test(letter) ? 2 : 1);
const width = (word: string) => letters(word).reduce((sum, l) => sum + unit(l), 0);

/** How many lines of `line` units `text` takes. */
export function lineCount(text: string, line: number): number {
  let lines = 1;
  let used = 0;
  for (const word of text.split(' ')) {
    const gap = used > 0 ? 1 : 0;
    if (used + gap + width(word) <= line) {
      used += gap + width(word);
      continue;
    }
    if (used > 0) [lines, used] = [lines + 1, 0];
    for (const l of letters(word)) {
      if (used + unit(l) > line) [lines, used] = [lines + 1, 0];
      used += unit(l);
    }
  }
  return lines;
}

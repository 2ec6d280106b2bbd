import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

// The page's style sheets in the test document. The test engine resolves no
// custom properties, so each var() is replaced by its value first. The focus
// ring's sheet goes first: a rule that would hide or move the ring wins over it
// in any order the build may give the sheets.
const SRC = join(import.meta.dirname, '..');
const FIRST = 'styles/focus.css';

function sheetText(): string {
  const files = (readdirSync(SRC, { recursive: true }) as string[])
    .map((f) => f.replaceAll('\\', '/'))
    // index.css only imports the others; fonts.css names files the tests do not have.
    .filter((f) => f.endsWith('.css') && f !== 'styles/index.css' && f !== 'styles/fonts.css')
    .sort((a, b) => Number(b === FIRST) - Number(a === FIRST));
  const css = files.map((f) => readFileSync(join(SRC, f), 'utf8')).join('\n');
  const values = new Map<string, string>();
  for (const [, name, value] of css.matchAll(/(--[\w-]+)\s*:\s*([^;]+);/g)) values.set(name!, value!.trim());
  return css.replace(/var\((--[\w-]+)\)/g, (_, name: string) => values.get(name) ?? '');
}

/** Adds the style sheets to the document; answers the function that takes them out again. */
export function installStyles(): () => void {
  const style = document.createElement('style');
  style.textContent = sheetText();
  document.head.append(style);
  return () => style.remove();
}

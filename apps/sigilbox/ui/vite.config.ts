import { mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { resolve } from 'node:path';
import tailwindcss from '@tailwindcss/vite';
import subsetFont from 'subset-font';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

// The page's fonts are Debian's fonts-lato faces, cut down to the Latin letters
// and the punctuation the page uses (about a fifth of their size, so the first
// paint waits less for them); the style sheet names them through '@fonts'.
const latoDir = process.env.KORVO_FONT_DIR ?? '/usr/share/fonts/truetype/lato';
const fontDir = resolve(import.meta.dirname, 'node_modules/.sigilbox-fonts');
const FACES = ['Light', 'Regular', 'Medium', 'Semibold', 'Bold'];
const LATIN = String.fromCodePoint(...Array.from({ length: 0x17f - 0x20 + 1 }, (_, i) => 0x20 + i));
const PUNCTUATION = '\u2013\u2014\u2018\u2019\u201a\u201c\u201d\u201e\u2022\u2026\u2039\u203a\u20ac\u2122';

function latinFonts(): Plugin {
  return {
    name: 'sigilbox-latin-fonts',
    async buildStart() {
      mkdirSync(fontDir, { recursive: true });
      for (const face of FACES) {
        const cut = await subsetFont(readFileSync(resolve(latoDir, `Lato-${face}.ttf`)), LATIN + PUNCTUATION, {
          targetFormat: 'truetype',
        });
        // Written under a name of this build's own and moved in place, so that
        // two builds at once never read a half-written face.
        const partial = resolve(fontDir, `Lato-${face}.ttf.${process.pid}`);
        writeFileSync(partial, cut);
        renameSync(partial, resolve(fontDir, `Lato-${face}.ttf`));
      }
    },
  };
}

// The style sheet does not hold the first paint: index.html draws the window's
// frame with its own inline styles, and the scripts wait for the sheet before
// their first render (main.tsx).
function stylesAfterFirstPaint(): Plugin {
  return {
    name: 'sigilbox-styles-after-first-paint',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler: (html) =>
        html.replaceAll('<link rel="stylesheet"', `<link rel="stylesheet" media="print" onload="this.media='all'"`),
    },
  };
}

export default defineConfig({
  plugins: [tailwindcss(), latinFonts(), stylesAfterFirstPaint()],
  resolve: { alias: { '@fonts': fontDir } },
  oxc: { jsx: { runtime: 'automatic' } },
  build: {
    outDir: process.env.KORVO_WEB_OUT ?? 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    rolldownOptions: {
      // Page modules are named after their window; what both share is "shared".
      output: {
        chunkFileNames: (chunk) => {
          const page = /\/features\/(main|create)\/page\.tsx$/.exec(chunk.facadeModuleId ?? '');
          return `assets/${page ? page[1] : 'shared'}-[hash].js`;
        },
      },
      // The libraries' "use client" lines mean nothing to a page without a server.
      onwarn(warning, warn) {
        if (warning.code !== 'MODULE_LEVEL_DIRECTIVE') warn(warning);
      },
    },
  },
  test: { environment: 'jsdom', include: ['src/**/*.test.{ts,tsx}'] },
});

// The page's build: one HTML page, one script and one style sheet under
// /assets/ with content tags in their names, the icons at the root under their
// plain names, and the five faces of the interface font copied in from the
// system's Lato package under the names the style sheet uses.
import { copyFileSync, mkdirSync, readFileSync, renameSync } from 'node:fs';
import { resolve } from 'node:path';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

const here = import.meta.dirname;
const latoDir = process.env.KORVO_FONT_DIR ?? '/usr/share/fonts/truetype/lato';
const fontDir = resolve(here, 'node_modules/.stowline-fonts');

// Lato face -> the file name the style sheet asks for.
const FACES: Record<string, string> = {
  'Lato-Light.ttf': 'ArdelSansGUI-300Light.ttf',
  'Lato-Regular.ttf': 'ArdelSansGUI-400Regular.ttf',
  'Lato-Medium.ttf': 'BrevaneArdel-500.ttf',
  'Lato-Semibold.ttf': 'ArdelSansGUI-600SemiBold.ttf',
  'Lato-Bold.ttf': 'ArdelSansGUI-700Bold.ttf',
};

function fonts(): Plugin {
  return {
    name: 'stowline-fonts',
    buildStart() {
      mkdirSync(fontDir, { recursive: true });
      // Copied under a name of this build's own, then moved in place, so that
      // builds from two build folders at once never read a half-written face.
      for (const [from, to] of Object.entries(FACES)) {
        const partial = resolve(fontDir, `${to}.${process.pid}`);
        copyFileSync(resolve(latoDir, from), partial);
        renameSync(partial, resolve(fontDir, to));
      }
    },
  };
}

// "/More_down.svg" answers the same picture as "/More_Down2.svg". (The icon
// folder is copied to the root as it is, so the page icon is there beside its
// tagged copy under /assets/.)
function iconAliases(): Plugin {
  return {
    name: 'stowline-icon-aliases',
    apply: 'build',
    generateBundle() {
      this.emitFile({
        type: 'asset',
        fileName: 'More_down.svg',
        source: readFileSync(resolve(here, 'src/icons/More_Down2.svg')),
      });
    },
  };
}

export default defineConfig({
  base: '/',
  publicDir: 'src/icons',
  plugins: [fonts(), iconAliases()],
  resolve: { alias: { '@fonts': fontDir } },
  build: {
    outDir: process.env.STOWLINE_UI_OUT ?? 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    target: 'es2022',
    modulePreload: false,
    reportCompressedSize: false,
  },
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.{ts,tsx}'],
  },
});

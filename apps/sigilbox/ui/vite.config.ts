import { defineConfig } from 'vitest/config';
import tailwindcss from '@tailwindcss/vite';

// The page's fonts come from Debian's fonts-lato; the style sheet names them
// through this alias and the build copies them into /assets/ with the rest.
const fontDir = process.env.KORVO_FONT_DIR ?? '/usr/share/fonts/truetype/lato';

export default defineConfig({
  plugins: [tailwindcss()],
  resolve: { alias: { '@fonts': fontDir } },
  oxc: { jsx: { runtime: 'automatic' } },
  build: {
    outDir: process.env.KORVO_WEB_OUT ?? 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    rolldownOptions: {
      // The libraries' "use client" lines mean nothing to a page without a server.
      onwarn(warning, warn) {
        if (warning.code !== 'MODULE_LEVEL_DIRECTIVE') warn(warning);
      },
    },
  },
  test: { environment: 'jsdom', include: ['src/**/*.test.{ts,tsx}'] },
});

// The UI build. The build profile (config/<profile>.json, chosen by the host build through
// TALVEX_PROFILE_FILE) becomes compile-time constants; the output goes to TALVEX_UI_OUT.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { defineConfig } from 'vitest/config';

const profileFile = resolve(process.env.TALVEX_PROFILE_FILE ?? resolve(__dirname, '../config/devnet.json'));
const profile = JSON.parse(readFileSync(profileFile, 'utf8'));

// Only what the page needs; the rest of the profile (window, audio salt) stays in the host.
const uiProfile = {
  version: profile.app.version,
  chain: profile.chain,
  contracts: profile.contracts,
  services: profile.services,
  update: {
    endpoints: profile.update?.endpoints ?? [],
    // The manifest's platform entry, the same one the host's updater of this build reads.
    platform: process.platform === 'win32' ? 'windows-x86_64' : 'linux-x86_64',
  },
};

export default defineConfig({
  base: '/',
  resolve: {
    alias: [
      // The chain library's JSON-RPC client reaches ENS name resolution from every class, and
      // with it a Unicode name normaliser of about 25 KB (gzip), though the chain has no name
      // service and the UI never resolves a name: lib/no-ens-names.ts refuses names instead.
      { find: '@adraffy/ens-normalize', replacement: resolve(__dirname, 'lib/no-ens-names.ts') },
      // The screens are written to React's API (and type-checked against its types) and run on
      // preact/compat, which implements that API: the start-up script falls from 85 to 26 KB
      // (gzip, bench/ui-bundle.mjs). JSX compiles from tsconfig's "react-jsx" to
      // react/jsx-runtime, mapped too. The tests, which import the stores, get the same mapping.
      // The compat layer gives a text input's onChange the input event, as React does.
      { find: /^react$/, replacement: 'preact/compat' },
      { find: /^react-dom$/, replacement: 'preact/compat' },
      { find: /^react-dom\/client$/, replacement: 'preact/compat/client' },
      { find: /^react\/jsx-(dev-)?runtime$/, replacement: 'preact/compat/jsx-$1runtime' },
    ],
  },
  define: { __TALVEX_PROFILE__: JSON.stringify(uiProfile) },
  build: {
    outDir: process.env.TALVEX_UI_OUT ? resolve(process.env.TALVEX_UI_OUT) : 'dist',
    emptyOutDir: true,
    // The page's policy allows scripts, styles and fonts only from the app origin:
    // nothing may be inlined as a data: URL, and no inline preload helper script.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: 'es2022',
    chunkSizeWarningLimit: 1200,
    reportCompressedSize: true,
    rollupOptions: {
      output: {
        // The chain library in one file of its own, loaded with the first unlock: left to itself
        // the bundler cuts it into a dozen pieces by which screen uses what. Only the library:
        // a module of ours placed here would pull the file into the start-up page.
        manualChunks: (id) => (/[\\/]node_modules[\\/](ethers|@noble)[\\/]/.test(id) ? 'chain-library' : undefined),
      },
    },
  },
  test: {
    include: ['test/**/*.test.ts'],
    globalSetup: ['test/devnet.global.ts'],
    testTimeout: 60_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});

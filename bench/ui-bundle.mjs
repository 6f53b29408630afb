// UI bundle size: the built UI's JavaScript and CSS, raw and gzip, in all and for the first view.
// The first view is what the page loads before anything is clicked: the scripts and style sheets
// that index.html names (modulepreload included) and every module those scripts import
// statically, followed to the end; a module reached only through import() loads later.
//   node bench/ui-bundle.mjs [ui-dist]     (default build/ui-dist: the files the program embeds)
// gzip is zlib at level 9, as the UI build reports it; KB are 1024 bytes. The reference of each
// figure is the budget beside it; the ratio says how far the build is from it.
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, posix, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const { init, parse } = await import(join(root, 'ui/node_modules/es-module-lexer/dist/lexer.js'));
await init;

const dist = resolve(process.argv[2] ?? join(root, 'build/ui-dist'));
const BUDGET_KB = { all: 150, firstViewScript: 100 };

if (!existsSync(join(dist, 'index.html'))) {
  console.error(`no built UI at ${dist}: build the program (cmake --build build) or give the folder of a UI build`);
  process.exit(1);
}

function filesUnder(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

const sizes = new Map(); // path inside dist ("assets/x.js") -> { raw, gzip }
for (const path of filesUnder(dist).filter((p) => /\.(js|css)$/.test(p))) {
  const bytes = readFileSync(path);
  sizes.set(relative(dist, path).split('\\').join('/'), { raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length });
}

// index.html: <script src>, <link rel="stylesheet|modulepreload" href>, all from the app origin.
const html = readFileSync(join(dist, 'index.html'), 'utf8');
const named = [
  ...[...html.matchAll(/<script\b[^>]*\bsrc="([^"]+)"/g)].map((m) => m[1]),
  ...[...html.matchAll(/<link\b[^>]*\brel="(?:stylesheet|modulepreload)"[^>]*\bhref="([^"]+)"/g)].map((m) => m[1]),
].map((url) => url.replace(/^\//, ''));

const firstView = new Set();
const visit = (file) => {
  if (firstView.has(file)) return;
  if (!sizes.has(file)) throw new Error(`index.html or a module names ${file}, which the build does not hold`);
  firstView.add(file);
  if (!file.endsWith('.js')) return;
  const [imports] = parse(readFileSync(join(dist, file), 'utf8'));
  for (const i of imports) {
    if (i.d !== -1 || i.n === undefined) continue; // import(): loaded later
    visit(posix.normalize(posix.join(posix.dirname(file), i.n)));
  }
};
named.forEach(visit);

const kb = (n) => (n / 1024).toFixed(1);
const sum = (files, key) => files.reduce((total, f) => total + sizes.get(f)[key], 0);
const all = [...sizes.keys()].sort();
const scripts = (files) => files.filter((f) => f.endsWith('.js'));
const first = [...firstView].sort();

console.log('file'.padEnd(44), 'raw KB'.padStart(8), 'gzip KB'.padStart(8), ' first view');
for (const f of all) {
  console.log(f.padEnd(44), kb(sizes.get(f).raw).padStart(8), kb(sizes.get(f).gzip).padStart(8), firstView.has(f) ? ' yes' : '');
}
const row = (label, files, budget) => {
  const gzip = sum(files, 'gzip');
  const ratio = budget === undefined ? '' : `  ${(gzip / 1024 / budget).toFixed(2)}x of the ${budget} KB budget`;
  console.log(`${label.padEnd(30)} ${String(files.length).padStart(3)} files  raw ${kb(sum(files, 'raw')).padStart(6)} KB  gzip ${kb(gzip).padStart(6)} KB${ratio}`);
};
console.log();
row('all JS and CSS', all, BUDGET_KB.all);
row('all JS', scripts(all));
row('first view, JS and CSS', first);
row('first view, JS', scripts(first), BUDGET_KB.firstViewScript);

// The UI's imports run one way: app -> features -> update -> shell -> chain -> host, with
// config.ts and the theme below all of them; a feature imports no other feature.
import { readdirSync, readFileSync } from 'node:fs';
import { join, posix, relative } from 'node:path';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

const SRC = join(__dirname, '../src');
const RANK: Readonly<Record<string, number>> = { app: 5, features: 4, update: 3, shell: 2, chain: 1, host: 0 };

/** The layer of a path inside src ("features/nfts/flow"): its rank, and its feature if it has one. */
function layerOf(path: string): { rank: number; unit: string } {
  const [top, second] = path.split('/');
  if (!(top in RANK)) return { rank: -1, unit: top }; // config.ts, env.d.ts, theme/: the floor
  return { rank: RANK[top], unit: top === 'features' ? 'features/' + second : top };
}

/** Every module a source imports: imports, type-only imports, re-exports and import(). */
function importsOf(source: string): string[] {
  return ts.preProcessFile(source, true, true).importedFiles.map((f) => f.fileName);
}

/** The imports of a tree (path inside src -> source text) that run the wrong way, as "from -> to". */
function wrongWay(files: Readonly<Record<string, string>>): string[] {
  const wrong: string[] = [];
  for (const [file, source] of Object.entries(files)) {
    const from = layerOf(file);
    for (const spec of importsOf(source)) {
      if (!spec.startsWith('.')) continue; // a package
      const target = posix.normalize(posix.join(posix.dirname(file), spec));
      const to = layerOf(target);
      const ok = !target.startsWith('..') && (to.rank < from.rank || to.unit === from.unit);
      if (!ok) wrong.push(`${file} -> ${target}`);
    }
  }
  return wrong;
}

function sourceTree(dir: string, into: Record<string, string> = {}): Record<string, string> {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) sourceTree(path, into);
    else if (/\.tsx?$/.test(entry.name)) into[relative(SRC, path).split('\\').join('/')] = readFileSync(path, 'utf8');
  }
  return into;
}

describe('import direction', () => {
  it.each<[string, string, string, string[]]>([
    ['the shell imports a feature', 'shell/store.ts', "import { a } from '../features/dashboard/flow';", ['shell/store.ts -> features/dashboard/flow']],
    ['the update client imports the app', 'update/flow.ts', "import { TABS } from '../app/tabs';", ['update/flow.ts -> app/tabs']],
    ['a type-only import counts', 'chain/wait.ts', "import type { ShellState } from '../shell/store';", ['chain/wait.ts -> shell/store']],
    ['import() counts', 'shell/refresh.ts', "void import('../update/flow');", ['shell/refresh.ts -> update/flow']],
    ['a re-export counts', 'host/invoke.ts', "export { wait } from '../chain/wait';", ['host/invoke.ts -> chain/wait']],
    ['one feature imports another', 'features/bridge/index.tsx', "import { transferForm } from '../dashboard/state';", ['features/bridge/index.tsx -> features/dashboard/state']],
    ['the floor imports a layer', 'config.ts', "import { post } from './shell/store';", ['config.ts -> shell/store']],
    ['an import leaves the tree', 'shell/format.ts', "import { x } from '../../lib/no-ens-names';", ['shell/format.ts -> ../lib/no-ens-names']],
    [
      'every layer below, config and the theme',
      'app/main.tsx',
      "import '../theme/styles.css'; import { a } from '../features/nfts'; import '../update/flow'; import '../shell/store'; import '../chain/wait'; import '../host/invoke'; import '../config'; import 'react';",
      [],
    ],
    ['inside one layer, inside one feature', 'features/nfts/index.tsx', "import { encrypt } from './flow'; import { Player } from './Player'; import '../../shell/parts';", []],
  ])('%s', (_, file, source, wrong) => {
    expect(wrongWay({ [file]: source })).toEqual(wrong);
  });

  it('holds for the whole source tree', () => {
    const tree = sourceTree(SRC);
    const imports = Object.values(tree).flatMap(importsOf).filter((s) => s.startsWith('.'));
    expect(imports.length).toBeGreaterThan(150); // the walk found the tree
    expect(wrongWay(tree)).toEqual([]);
  });
});

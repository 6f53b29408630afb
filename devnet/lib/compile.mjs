// Compiles contracts/*.sol with solc-js, offline, into build/artifacts.json.
// The output is cached under a hash of the sources and compiler settings, so a
// start after the first one does not pay for loading the compiler.
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, readdirSync, writeFileSync, existsSync, renameSync } from 'node:fs';
import { join } from 'node:path';
import { createRequire } from 'node:module';
import { DEVNET_DIR } from './paths.mjs';

const CONTRACTS_DIR = join(DEVNET_DIR, 'contracts');
const BUILD_DIR = join(DEVNET_DIR, 'build');
export const ARTIFACTS_PATH = join(BUILD_DIR, 'artifacts.json');

// berlin: no PUSH0 and no base fee opcode, so the same bytecode runs on both chains,
// including the BSC stand-in, which runs without EIP-1559.
const SETTINGS = {
  evmVersion: 'berlin',
  optimizer: { enabled: true, runs: 200 },
  outputSelection: { '*': { '*': ['abi', 'evm.bytecode.object'] } },
};

function readSources() {
  const sources = {};
  for (const file of readdirSync(CONTRACTS_DIR).filter((f) => f.endsWith('.sol')).sort()) {
    sources[file] = { content: readFileSync(join(CONTRACTS_DIR, file), 'utf8') };
  }
  return sources;
}

function solcVersion() {
  const require = createRequire(import.meta.url);
  return require('solc/package.json').version;
}

function cacheKey(sources) {
  const h = createHash('sha256');
  h.update(solcVersion());
  h.update(JSON.stringify(SETTINGS));
  for (const [name, { content }] of Object.entries(sources)) h.update(name).update('\0').update(content).update('\0');
  return h.digest('hex');
}

/** Returns { contractName: { abi, bytecode } }, compiling only when the sources changed. */
export function loadArtifacts() {
  const sources = readSources();
  const key = cacheKey(sources);
  if (existsSync(ARTIFACTS_PATH)) {
    const cached = JSON.parse(readFileSync(ARTIFACTS_PATH, 'utf8'));
    if (cached.key === key) return cached.contracts;
  }
  const require = createRequire(import.meta.url);
  const solc = require('solc');
  const output = JSON.parse(solc.compile(JSON.stringify({ language: 'Solidity', sources, settings: SETTINGS })));
  const errors = (output.errors || []).filter((e) => e.severity === 'error');
  if (errors.length) throw new Error('solc failed:\n' + errors.map((e) => e.formattedMessage).join('\n'));
  for (const w of output.errors || []) process.stderr.write(w.formattedMessage + '\n');
  const contracts = {};
  for (const file of Object.keys(output.contracts)) {
    for (const [name, c] of Object.entries(output.contracts[file])) {
      if (!c.evm.bytecode.object) continue; // interfaces and abstract contracts
      contracts[name] = { abi: c.abi, bytecode: '0x' + c.evm.bytecode.object };
    }
  }
  mkdirSync(BUILD_DIR, { recursive: true });
  const tmp = ARTIFACTS_PATH + '.tmp';
  writeFileSync(tmp, JSON.stringify({ key, solc: solcVersion(), contracts }));
  renameSync(tmp, ARTIFACTS_PATH);
  return contracts;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const t0 = Date.now();
  const contracts = loadArtifacts();
  console.log(`compiled ${Object.keys(contracts).sort().join(', ')} in ${Date.now() - t0} ms`);
}

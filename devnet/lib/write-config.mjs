// Writes the devnet's keys ("chain", "contracts", "services") into config/devnet.json
// and placeholder values for the same keys into config/production.json. Every other
// key of those files is kept as it is.
import { existsSync, readFileSync, writeFileSync, renameSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { REPO_DIR } from './paths.mjs';
import { profileKeys } from './constants.mjs';

// Placeholders until the production network exists: the endpoints are reserved
// example domains and every address is a visibly fake, checksum-neutral pattern.
function productionPlaceholders() {
  const placeholder = (n) => '0x' + String(n).repeat(40);
  return {
    chain: {
      rpcEndpoints: ['https://rpc.talvex.example.com/', 'https://api.talvex.example.com/rpc'],
      bscRpc: 'https://bsc-rpc.example.com/',
      chainId: 7777,
      bscChainId: 56,
    },
    contracts: {
      TVX_TOKEN: placeholder(1),
      MUSIC_RIGHTS_NFT: placeholder(2),
      BEAT_MARKETPLACE: placeholder(3),
      TVX_STAKING: placeholder(4),
      TVX_GOVERNANCE: placeholder(5),
      BSC_BRIDGE: placeholder(6),
      BSC_MIRROR_BRIDGE: placeholder(7),
      TVX_MIRROR_TOKEN: placeholder(8),
    },
    services: {
      faucet: 'https://faucet.talvex.example.com',
      claims: 'https://claims.talvex.example.com',
    },
  };
}

function update(file, keys) {
  mkdirSync(join(REPO_DIR, 'config'), { recursive: true });
  const path = join(REPO_DIR, 'config', file);
  const current = existsSync(path) ? JSON.parse(readFileSync(path, 'utf8')) : {};
  const next = { ...current, ...keys };
  const text = JSON.stringify(next, null, 2) + '\n';
  if (existsSync(path) && readFileSync(path, 'utf8') === text) return false;
  writeFileSync(path + '.tmp', text);
  renameSync(path + '.tmp', path);
  return true;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  for (const [file, keys] of [['devnet.json', profileKeys()], ['production.json', productionPlaceholders()]]) {
    console.log(`${file}: ${update(file, keys) ? 'updated' : 'unchanged'}`);
  }
}

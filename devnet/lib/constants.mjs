// Everything that is fixed about the devnet: ports, chain ids, keys, addresses.
// config/devnet.json is written from these values (lib/write-config.mjs), and the
// start checks that the deployed addresses equal them.
import { getCreateAddress, Wallet } from 'ethers';

import { BSC_CHAIN_ID, CHAIN_ID, URLS } from './ports.mjs';

export * from './ports.mjs';

// The nodes' own pre-funded accounts (the well-known development mnemonic) run the
// infrastructure. Never use any of these keys outside the devnet.
const NODE_KEYS = [
  '0xac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80',
  '0x59c6995e998f97a5a0044966f0945389dc9e86dae88c7a8412f4603b6b78690d',
  '0x5de4111afa1a4b94908f83103eb1f1706367c2e68ca870fc3fb9a804cdab365a',
  '0x7c852118294e51e653712a81e05800f419141751be58f605c371e15141b007a6',
  '0x47e179ec197488593b187f80a00eb0da91f1b9d0b13f8733639f19c30a34926a',
  '0x8b3a350cf5c34c9194ca85829a2df0ec3153be0318b5e2d3348e872092edffba',
];

export const KEYS = {
  deployer: NODE_KEYS[0],
  faucet: NODE_KEYS[1],
  relayer: NODE_KEYS[2],
  claimsTreasury: NODE_KEYS[3],
  otherHolder: NODE_KEYS[4], // owns NFT #3, so the demo account sees a token it does not own
  // A deployer of its own on BSC, so that no BSC contract shares an address with an
  // L1 one: a registry key used on the wrong chain then finds no contract at all.
  bscDeployer: NODE_KEYS[5],
};

// The demo account: what a user gets by importing this phrase (path m/44'/60'/0'/0/0).
export const DEMO_PHRASE = 'expire fever female blur hole mistake nose chair curious brush father beach';
export const DEMO_ADDRESS = '0xd67F00C64152362F2d5e9f90993Ce5B4eEe7d544';
export const DEMO_PRIVATE_KEY = '0xc23dd65351c6532303007ed9abb57f0a7a2656394cdfaa7e0866e4f51b8a638b';

export const ADDRESSES = Object.fromEntries(Object.entries(KEYS).map(([k, v]) => [k, new Wallet(v).address]));

// Deploy order on each chain; a contract's address follows from the deployer and
// its nonce, so this order must not change without rewriting config/devnet.json.
export const L1_DEPLOY_ORDER = ['TVX_TOKEN', 'MUSIC_RIGHTS_NFT', 'BEAT_MARKETPLACE', 'TVX_STAKING', 'TVX_GOVERNANCE', 'BSC_BRIDGE'];
export const BSC_DEPLOY_ORDER = ['TVX_MIRROR_TOKEN', 'BSC_MIRROR_BRIDGE'];

export const CONTRACT_NAMES = {
  TVX_TOKEN: 'TVXToken',
  MUSIC_RIGHTS_NFT: 'MusicRightsNFT',
  BEAT_MARKETPLACE: 'BeatMarketplace',
  TVX_STAKING: 'TVXStaking',
  TVX_GOVERNANCE: 'TVXGovernance',
  BSC_BRIDGE: 'BscBridge',
  TVX_MIRROR_TOKEN: 'TVXMirrorToken',
  BSC_MIRROR_BRIDGE: 'BscMirrorBridge',
};

function deployedAt(order, from) {
  return Object.fromEntries(order.map((key, nonce) => [key, getCreateAddress({ from, nonce })]));
}

export const CONTRACTS = {
  ...deployedAt(L1_DEPLOY_ORDER, ADDRESSES.deployer),
  ...deployedAt(BSC_DEPLOY_ORDER, ADDRESSES.bscDeployer),
};

// The three keys of the build profile that describe the devnet.
export function profileKeys() {
  const contracts = {};
  for (const key of ['TVX_TOKEN', 'MUSIC_RIGHTS_NFT', 'BEAT_MARKETPLACE', 'TVX_STAKING', 'TVX_GOVERNANCE', 'BSC_BRIDGE', 'BSC_MIRROR_BRIDGE', 'TVX_MIRROR_TOKEN']) {
    contracts[key] = CONTRACTS[key];
  }
  return {
    chain: { rpcEndpoints: [URLS.l1Rpc, URLS.gateway], bscRpc: URLS.bscRpc, chainId: CHAIN_ID, bscChainId: BSC_CHAIN_ID },
    contracts,
    services: { faucet: URLS.faucet, claims: URLS.claims },
  };
}

// Claims the claims API honours: e-mail (case-insensitive) and order id (an empty
// order id is the airdrop allocation of that e-mail). Each pays once per devnet run.
export const DEMO_EMAIL = 'demo@talvex.dev';
export const CLAIMS = [
  { email: DEMO_EMAIL, orderId: 'ORD-7777-0001', amount: '5000' },
  ...Array.from({ length: 8 }, (_, i) => ({ email: DEMO_EMAIL, orderId: `ORD-7777-000${i + 2}`, amount: '1000' })),
  { email: DEMO_EMAIL, orderId: '', amount: '888' },
];

export const FAUCET_DRIP = '10';

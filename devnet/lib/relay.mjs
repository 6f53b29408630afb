// Bridge relay: mints mTVX on BSC for every Locked event of the L1 bridge, and
// releases TVX on the L1 for every Burned event of the BSC bridge. The contracts
// refuse a nonce twice, so rescanning from block 0 after a restart is safe.
// A recipient without BSC gas gets a small amount with its first mint, so a new
// wallet can bridge back. After its first full pass it creates run/relay.ready.
import { parseEther } from 'ethers';
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { BSC_CHAIN_ID, CHAIN_ID, KEYS, URLS } from './constants.mjs';
import { contract, provider, signer } from './chain.mjs';
import { RUN_DIR } from './paths.mjs';

const POLL_MS = 250;
const BSC_GAS_DROP = parseEther('0.05');

const l1 = provider(URLS.l1Node, CHAIN_ID);
const bsc = provider(URLS.bscNode, BSC_CHAIN_ID);
const l1Relayer = signer(KEYS.relayer, l1);
const bscRelayer = signer(KEYS.relayer, bsc);
const l1Bridge = contract('BSC_BRIDGE', l1Relayer);
const mirrorBridge = contract('BSC_MIRROR_BRIDGE', bscRelayer);

let nextL1Block = 0;
let nextBscBlock = 0;

async function relayLocks() {
  const head = await l1.getBlockNumber();
  if (head < nextL1Block) return;
  const events = await l1Bridge.queryFilter(l1Bridge.filters.Locked(), nextL1Block, head);
  for (const ev of events) {
    const { user, amount, nonce } = ev.args;
    if (await mirrorBridge.minted(nonce)) continue;
    if ((await bsc.getBalance(user)) === 0n) {
      await (await bscRelayer.sendTransaction({ to: user, value: BSC_GAS_DROP })).wait();
    }
    const receipt = await (await mirrorBridge.mint(user, amount, nonce)).wait();
    console.log(`lock #${nonce}: minted ${amount} mTVX base units to ${user} (${receipt.hash})`);
  }
  nextL1Block = head + 1;
}

async function relayBurns() {
  const head = await bsc.getBlockNumber();
  if (head < nextBscBlock) return;
  const events = await mirrorBridge.queryFilter(mirrorBridge.filters.Burned(), nextBscBlock, head);
  for (const ev of events) {
    const { user, amount, nonce } = ev.args;
    if (await l1Bridge.released(nonce)) continue;
    const receipt = await (await l1Bridge.release(user, amount, nonce)).wait();
    console.log(`burn #${nonce}: released ${amount} TVX base units to ${user} (${receipt.hash})`);
  }
  nextBscBlock = head + 1;
}

let ready = false;
let stopping = false;
async function loop() {
  // Started next to the deploy step; the first pass must see the seeded chains.
  while (!existsSync(join(RUN_DIR, 'seeded'))) await new Promise((r) => setTimeout(r, 50));
  while (!stopping) {
    try {
      await relayLocks();
      await relayBurns();
      if (!ready) {
        ready = true;
        writeFileSync(join(RUN_DIR, 'relay.ready'), `${process.pid}\n`);
        console.log('relay caught up');
      }
    } catch (err) {
      // A failed step is retried from the same block on the next pass.
      console.error('relay pass failed:', err.shortMessage || err.message);
      l1Relayer.reset();
      bscRelayer.reset();
    }
    await new Promise((r) => setTimeout(r, POLL_MS));
  }
}

const stop = () => {
  stopping = true;
  process.exit(0);
};
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
loop();

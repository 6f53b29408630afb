import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { Contract, JsonRpcProvider, Wallet, parseEther, parseUnits } from 'ethers';
import { DEVNET_DIR, REPO_DIR, RUN_DIR } from '../lib/paths.mjs';
import { KEYS, URLS } from '../lib/constants.mjs';

export const config = () => JSON.parse(readFileSync(join(REPO_DIR, 'config', 'devnet.json'), 'utf8'));
export const tvx = (n) => parseUnits(String(n), 18);

export function runScript(name) {
  const t0 = Date.now();
  const r = spawnSync(join(DEVNET_DIR, name), { encoding: 'utf8', timeout: 60_000 });
  return { status: r.status, out: r.stdout + r.stderr, ms: Date.now() - t0 };
}

/** Process group ids that devnet/start recorded. */
export function recordedGroups() {
  let files = [];
  try {
    files = readdirSync(RUN_DIR).filter((f) => f.endsWith('.pid'));
  } catch {
    return [];
  }
  return files.map((f) => ({ name: f.slice(0, -4), pgid: Number(readFileSync(join(RUN_DIR, f), 'utf8')) }));
}

export function groupAlive(pgid) {
  try {
    process.kill(-pgid, 0);
    return true;
  } catch {
    return false;
  }
}

export function rpc(url, chainId) {
  const p = new JsonRpcProvider(url, chainId, { staticNetwork: true, cacheTimeout: -1, batchMaxCount: 1 });
  p.pollingInterval = 100;
  return p;
}

export const contractAt = (address, abi, runner) => new Contract(address, abi, runner);

/** A new account with gas coins (and optionally TVX) on L1 and gas on BSC. */
export async function freshAccount(l1, bsc, { gas = '5', tvxAmount = 0 } = {}) {
  const w = Wallet.createRandom();
  const funder = new Wallet(KEYS.deployer, l1);
  await (await funder.sendTransaction({ to: w.address, value: parseEther(gas) })).wait();
  if (tvxAmount) {
    const token = new Contract(config().contracts.TVX_TOKEN, ['function transfer(address,uint256) returns (bool)'], funder);
    await (await token.transfer(w.address, tvx(tvxAmount))).wait();
  }
  if (bsc) {
    const bscFunder = new Wallet(KEYS.bscDeployer, bsc);
    await (await bscFunder.sendTransaction({ to: w.address, value: parseEther('1') })).wait();
  }
  // Plain wallets: each send asks the node for the pending nonce, so a send that
  // reverts at estimation leaves no gap behind (a NonceManager would skip a nonce).
  return { l1: w.connect(l1), bsc: bsc ? w.connect(bsc) : null, address: w.address };
}

/** Asserts that a call or send reverts with the given reason. */
export async function reverts(promise, reason) {
  await assert.rejects(promise, (err) => {
    assert.equal(err.code, 'CALL_EXCEPTION', `expected a revert, got ${err.code}: ${err.message}`);
    assert.equal(err.reason, reason);
    return true;
  });
}

export async function mined(txPromise) {
  const receipt = await (await txPromise).wait();
  assert.equal(receipt.status, 1);
  return receipt;
}

export async function eventually(what, check, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await check();
    if (last) return last;
    if (Date.now() > deadline) assert.fail(`${what}: not within ${timeoutMs} ms`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

export async function http(url, init = {}) {
  const res = await fetch(url, {
    ...init,
    headers: init.body ? { 'content-type': 'application/json', ...init.headers } : init.headers,
    body: init.body && typeof init.body !== 'string' ? JSON.stringify(init.body) : init.body,
  });
  const text = await res.text();
  let json;
  try {
    json = JSON.parse(text);
  } catch {
    json = undefined;
  }
  return { status: res.status, type: res.headers.get('content-type'), text, json, headers: res.headers };
}

export const proxyAdmin = {
  mode: (endpoint, mode) => http(`${URLS.proxyAdmin}/mode`, { method: 'POST', body: { endpoint, mode } }),
  status: async () => (await http(`${URLS.proxyAdmin}/status`)).json,
  reset: () => http(`${URLS.proxyAdmin}/reset`, { method: 'POST' }),
};
